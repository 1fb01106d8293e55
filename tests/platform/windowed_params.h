#pragma once

#include "platform/gfx/d3d8.h"

// Present parameters of a windowed device with one back buffer and the given depth buffer, as
// the device tests and benchmarks create it.
inline D3DPRESENT_PARAMETERS WindowedParams(D3DFORMAT depth = D3DFMT_D24S8) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = depth;
    return pp;
}
