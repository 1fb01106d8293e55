#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx_types.h"

// Component-wise comparison of math values within a tolerance, with the values in the message.

inline ::testing::AssertionResult Near(const D3DXVECTOR3& got, const D3DXVECTOR3& want,
                                       float tol = 1e-5f) {
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
        std::fabs(got.z - want.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

inline ::testing::AssertionResult Near(const D3DXMATRIX& got, const D3DXMATRIX& want,
                                       float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(got.m[r][c] - want.m[r][c]) > tol) {
                return ::testing::AssertionFailure() << "element " << r << "," << c << ": got "
                                                     << got.m[r][c] << ", want " << want.m[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}
