/*
 * Fixes the numbers and record layouts that pass between the device interfaces and their callers,
 * as constants, plain structs and small pure functions with no shared state. A render or stage
 * setting travels as a state number plus a uint32_t: enumerators, flag words and packed colours go
 * as they are, while floats go through FloatToDword and come back through DwordToFloat. A vertex
 * format is built by or-ing one position code with component flags and texture set bits, and
 * D3DFvfStride turns that code into a vertex size. Failures are HRESULT values made by
 * MakeD3DResult.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3dx/d3dx_types.h"
#include "platform/result.h"

// The values of our Direct3D-8-style device. Data files, scripts and stored settings carry these
// numbers (formats, render states, blend factors, FVF codes), so every value is fixed.

using D3DCOLOR = uint32_t;  // 0xAARRGGBB; in memory the bytes are B, G, R, A.
using D3DVECTOR = D3DXVECTOR3;
using D3DMATRIX = D3DXMATRIX;
using D3DCOLORVALUE = D3DXCOLOR;

// Only pointers to the window are used here, so a forward declaration is enough and the window
// header stays out of the includes.
class PlatformWindow;  // platform/win/window.h

inline constexpr uint32_t D3D_SDK_VERSION = 220;
inline constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// Each channel is cut to its low 8 bits so that it cannot spill into its neighbour. Values wrap
// rather than clamp: 256 becomes 0, not 255. For example (0xFF, 0x10, 0x20, 0x30) gives
// 0xFF102030.
inline constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Alpha is set to 0xFF, so the colour is opaque when alpha blending or testing reads it.
inline constexpr D3DCOLOR D3DCOLOR_XRGB(uint32_t r, uint32_t g, uint32_t b) {
    return D3DCOLOR_ARGB(0xFF, r, g, b);
}

// A float render state travels as its bit pattern.
inline uint32_t FloatToDword(float f) {
    // Copying the bytes is the well-defined way to reinterpret the bits; a cast would convert the
    // value instead. 1.0f becomes 0x3F800000, not 1.
    uint32_t d = 0;
    std::memcpy(&d, &f, sizeof d);
    return d;
}
inline float DwordToFloat(uint32_t d) {
    float f = 0.0f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

// ---- results ----
inline constexpr HRESULT MakeD3DResult(uint32_t code) {
    // The top bit marks failure in an HRESULT. The code must fit in the low 16 bits, or the or-ing
    // would disturb the 0x8876 prefix.
    return static_cast<HRESULT>(0x88760000u | code);
}
inline constexpr HRESULT D3D_OK = S_OK;
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DResult(2072);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3DResult(2073);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3DResult(2074);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3DResult(2075);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3DResult(2076);
inline constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3DResult(2077);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3DResult(2078);
inline constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeD3DResult(2079);
inline constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DResult(2081);
inline constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3DResult(2082);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3DResult(2086);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3DResult(2087);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeD3DResult(2150);
inline constexpr HRESULT D3DERR_MOREDATA = MakeD3DResult(2151);
// In Direct3D, DEVICELOST means that the device cannot be reset yet, while DEVICENOTRESET means
// that it can now be restored with Reset. A caller polling TestCooperativeLevel has to tell the
// two apart.
inline constexpr HRESULT D3DERR_DEVICELOST = MakeD3DResult(2152);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DResult(2153);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DResult(2154);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DResult(2155);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DResult(2156);
inline constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DResult(2157);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DResult(380);
// Checks the composition at compile time: 2156 is 0x86C, which lands in the low half of the code.
static_assert(D3DERR_INVALIDCALL == static_cast<HRESULT>(0x8876086Cu));

// ---- formats ----
enum D3DFORMAT : int32_t {
    D3DFMT_UNKNOWN = 0,
    // Channel names run from the most significant bits down, so on a little-endian machine the
    // bytes of R8G8B8 lie in memory as B, G, R.
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    // The digits give the bits per component: D24S8 packs 24 depth bits and 8 stencil bits into
    // 32, while D15S1 leaves just one bit for stencil.
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // The compressed formats are four characters packed with the first in the lowest byte: 0x44 is
    // D, 0x58 is X, 0x54 is T and 0x31 is 1. They are stored as 4 by 4 blocks, so
    // D3DFormatBytesPerPixel gives 0 for them.
    D3DFMT_DXT1 = 0x31545844,  // "DXT1"
    // DXT2 and DXT4 share the block layouts of DXT3 and DXT5 but hold colour already multiplied by
    // alpha.
    D3DFMT_DXT2 = 0x32545844,
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT4 = 0x34545844,
    D3DFMT_DXT5 = 0x35545844,
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

enum D3DMULTISAMPLE_TYPE : uint32_t {
    // Apart from NONE, the value is the sample count itself. There is no enumerator for 1, so code
    // that counts down from a wanted level has to go from 2 to NONE.
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_3_SAMPLES = 3,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_5_SAMPLES = 5,
    D3DMULTISAMPLE_6_SAMPLES = 6,
    D3DMULTISAMPLE_7_SAMPLES = 7,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

enum D3DSWAPEFFECT : uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};

inline constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr uint32_t D3DPRESENT_INTERVAL_TWO = 2;
// The intervals are single bits so that the PresentationIntervals caps word can combine them.
// Three retraces is therefore 4 and four is 8, and the number of retraces cannot be used directly
// as the value.
inline constexpr uint32_t D3DPRESENT_INTERVAL_THREE = 4;
inline constexpr uint32_t D3DPRESENT_INTERVAL_FOUR = 8;
// Present does not wait for the vertical retrace. The u suffix keeps this top-bit value unsigned.
inline constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
inline constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;

inline constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
inline constexpr uint32_t D3DCREATE_MULTITHREADED = 0x04;
inline constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
// In Direct3D, device creation takes one of the software, hardware and mixed vertex processing
// flags; the flags above can be or-ed with it.
inline constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// ---- resources ----
enum D3DPOOL : uint32_t {
    // In Direct3D, DEFAULT resources must be released before Reset and created again afterwards,
    // while MANAGED ones have a system memory copy and survive it.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

inline constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x001;
inline constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x002;
inline constexpr uint32_t D3DUSAGE_WRITEONLY = 0x008;
inline constexpr uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x010;
inline constexpr uint32_t D3DUSAGE_DONOTCLIP = 0x020;
inline constexpr uint32_t D3DUSAGE_POINTS = 0x040;
inline constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;

inline constexpr uint32_t D3DLOCK_READONLY = 0x0010;
inline constexpr uint32_t D3DLOCK_NOSYSLOCK = 0x0800;
// NOOVERWRITE promises not to touch data that earlier draws may still read; DISCARD gives up the
// whole old contents. Dynamic buffers usually append with the first and start over with the second
// when full.
inline constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr uint32_t D3DLOCK_DISCARD = 0x2000;

// Separate bits, so one Clear call can take the target, depth and stencil together: 1 | 2 | 4 is
// 7.
inline constexpr uint32_t D3DCLEAR_TARGET = 1;
inline constexpr uint32_t D3DCLEAR_ZBUFFER = 2;
inline constexpr uint32_t D3DCLEAR_STENCIL = 4;

// ---- flexible vertex formats ----
inline constexpr uint32_t D3DFVF_XYZ = 0x002;
// The position codes share bits: XYZB1 (6) contains both XYZ (2) and XYZRHW (4). Testing a single
// bit would mistake one for another, so apply D3DFVF_POSITION_MASK first and compare for equality.
inline constexpr uint32_t D3DFVF_XYZRHW = 0x004;
inline constexpr uint32_t D3DFVF_XYZB1 = 0x006;
inline constexpr uint32_t D3DFVF_XYZB2 = 0x008;
inline constexpr uint32_t D3DFVF_XYZB3 = 0x00A;
inline constexpr uint32_t D3DFVF_XYZB4 = 0x00C;
inline constexpr uint32_t D3DFVF_XYZB5 = 0x00E;
inline constexpr uint32_t D3DFVF_POSITION_MASK = 0x00E;
inline constexpr uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr uint32_t D3DFVF_PSIZE = 0x020;
inline constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
inline constexpr uint32_t D3DFVF_SPECULAR = 0x080;
// A four-bit count rather than flags, so two TEX constants must not be or-ed: TEX1 | TEX2 reads as
// three sets.
inline constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr uint32_t D3DFVF_TEX0 = 0x000;
inline constexpr uint32_t D3DFVF_TEX1 = 0x100;
inline constexpr uint32_t D3DFVF_TEX2 = 0x200;
inline constexpr uint32_t D3DFVF_TEX3 = 0x300;
inline constexpr uint32_t D3DFVF_TEX4 = 0x400;
inline constexpr uint32_t D3DFVF_TEX5 = 0x500;
inline constexpr uint32_t D3DFVF_TEX6 = 0x600;
inline constexpr uint32_t D3DFVF_TEX7 = 0x700;
inline constexpr uint32_t D3DFVF_TEX8 = 0x800;
// Makes the last blend weight four byte-sized matrix indices. Those fill the same 4 bytes as the
// float they replace, so the stride does not change.
inline constexpr uint32_t D3DFVF_LASTBETA_UBYTE4 = 0x1000;
// Texture coordinate set sizes: two bits per set from bit 16 (0 means two floats).
inline constexpr uint32_t D3DFVF_TEXTUREFORMAT1 = 3;
// The codes do not follow the number of floats. Two floats is 0, so a set needs no size bits in
// the common case, and there is no helper for that size below.
inline constexpr uint32_t D3DFVF_TEXTUREFORMAT2 = 0;
inline constexpr uint32_t D3DFVF_TEXTUREFORMAT3 = 1;
inline constexpr uint32_t D3DFVF_TEXTUREFORMAT4 = 2;
// The set index i must be below 8, since set 8 would shift by 32. For set 1 the shift is 18,
// giving 0xC0000.
inline constexpr uint32_t D3DFVF_TEXCOORDSIZE1(uint32_t i) {
    return D3DFVF_TEXTUREFORMAT1 << (i * 2 + 16);
}
inline constexpr uint32_t D3DFVF_TEXCOORDSIZE3(uint32_t i) {
    return D3DFVF_TEXTUREFORMAT3 << (i * 2 + 16);
}
inline constexpr uint32_t D3DFVF_TEXCOORDSIZE4(uint32_t i) {
    return D3DFVF_TEXTUREFORMAT4 << (i * 2 + 16);
}

// The three vertex formats of the engine's dynamic buffers, 32 bytes each.
inline constexpr uint32_t FVF_PNT1 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;   // 0x112
// 12 for the position, 4 for the colour and two sets of 8 make 32 bytes.
inline constexpr uint32_t FVF_PCT2 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // 0x242
// 16 for the transformed position, 4 for each of the two colours and 8 for the one set also make
// 32. XYZRHW vertices are already in screen space, so they skip the transforms and lighting.
inline constexpr uint32_t FVF_PRC2T1 =
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4
// Breaks the build if a change to a component flag would alter these stored codes.
static_assert(FVF_PNT1 == 0x112 && FVF_PCT2 == 0x242 && FVF_PRC2T1 == 0x1C4);

// ---- primitives ----
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    // In a strip each triangle reuses the two vertices before it and the winding alternates; in a
    // fan all triangles share the first vertex. Both use the primitive count plus 2 vertices.
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// ---- transforms ----
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // The texture matrices are consecutive, so the state for a stage from 0 to 7 is D3DTS_TEXTURE0
    // plus the stage.
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_WORLD1 = 257,
    D3DTS_WORLD2 = 258,
    D3DTS_WORLD3 = 259,
};
// Index 0 gives D3DTS_WORLD. Values past the four named world matrices are still valid for the
// enum because its underlying type is fixed.
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(uint32_t i) {
    return static_cast<D3DTRANSFORMSTATETYPE>(256 + i);
}

// ---- render states ----
enum D3DRENDERSTATETYPE : uint32_t {
    // The numbers have gaps, so a loop over the whole range also meets values that name no state
    // here.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density are floats and travel as bit patterns through FloatToDword.
    // Passing a plain integer such as 100 would be read as a number close to zero.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    // One state per texture coordinate set, in order, so set i is D3DRS_WRAP0 + i.
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP1 = 129,
    D3DRS_WRAP2 = 130,
    D3DRS_WRAP3 = 131,
    D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133,
    D3DRS_WRAP6 = 134,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    // These four take D3DMATERIALCOLORSOURCE values and choose whether lighting reads each colour
    // from the material or from the vertex.
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    // The point sizes and the three scale factors are also float bit patterns.
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_PATCHSEGMENTS = 164,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    // Takes the D3DCOLORWRITEENABLE bits: 15 writes all four channels and 0 leaves the colour
    // target untouched.
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    // Two-sided stencil, numbered as the later interface numbers it, for a device whose stencil
    // caps offer D3DSTENCILCAPS_TWOSIDED: with the mode on, the STENCIL* operations and function
    // apply to the clockwise faces and these to the counter-clockwise ones (mask and reference
    // are shared), so a shadow volume counts in one draw with culling off.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
};
// Suits an array indexed directly by state number. Adding a state above 189 means raising this
// too, or such an array would be indexed past its end.
inline constexpr uint32_t kD3DRenderStateCount = 190;  // one past the largest value

enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
// Names the winding that is thrown away, not the one that is kept: CCW drops the counter-clockwise
// faces.
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// The new value stands on the left and the stored or reference value on the right, so LESS as a
// depth test passes nearer pixels. Value minus one is a bit set of less (1), equal (2) and greater
// (4): LESSEQUAL is 4, and 3 is 1 | 2.
enum D3DCMPFUNC : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // The colour factor is the smaller of source alpha and one minus destination alpha; the alpha
    // factor is 1.
    D3DBLEND_SRCALPHASAT = 11,
    // The two BOTH values are given as the source factor and set the destination factor as well,
    // overriding D3DRS_DESTBLEND.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};

enum D3DBLENDOP : uint32_t {
    D3DBLENDOP_ADD = 1,
    // SUBTRACT is source minus destination and REVSUBTRACT is destination minus source, each after
    // the blend factors are applied. MIN and MAX ignore the factors.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

enum D3DSTENCILOP : uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    // The SAT forms stop at the ends of the stencil range. With 8 bits, INCRSAT keeps 255 where
    // INCR goes to 0.
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,  // wraps
    D3DSTENCILOP_DECR = 8,  // wraps
};

// D3DCAPS8::PrimitiveMiscCaps: the colour channels' write mask is honoured.
inline constexpr uint32_t D3DPMISCCAPS_COLORWRITEENABLE = 0x80;

// D3DCAPS8::StencilCaps: the operations offered, and the later interface's two-sided stencil.
inline constexpr uint32_t D3DSTENCILCAPS_KEEP = 0x01;
// The bit for an operation is 1 shifted left by its D3DSTENCILOP value minus one, so DECR (8) is
// 0x80. TWOSIDED, 0x100, lies above them and is not an operation.
inline constexpr uint32_t D3DSTENCILCAPS_ZERO = 0x02;
inline constexpr uint32_t D3DSTENCILCAPS_REPLACE = 0x04;
inline constexpr uint32_t D3DSTENCILCAPS_INCRSAT = 0x08;
inline constexpr uint32_t D3DSTENCILCAPS_DECRSAT = 0x10;
inline constexpr uint32_t D3DSTENCILCAPS_INVERT = 0x20;
inline constexpr uint32_t D3DSTENCILCAPS_INCR = 0x40;
inline constexpr uint32_t D3DSTENCILCAPS_DECR = 0x80;
inline constexpr uint32_t D3DSTENCILCAPS_TWOSIDED = 0x100;

// LINEAR fades between the start and end states, while EXP and EXP2 use only the density. EXP2
// squares the product of distance and density, so fog stays thin nearby and then thickens faster.
enum D3DFOGMODE : uint32_t {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

// COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour.
enum D3DMATERIALCOLORSOURCE : uint32_t {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Red is the lowest bit here, whereas D3DCOLOR holds blue lowest, so this mask cannot be made by
// shifting colour channel positions.
inline constexpr uint32_t D3DCOLORWRITEENABLE_RED = 1;
inline constexpr uint32_t D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr uint32_t D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr uint32_t D3DCOLORWRITEENABLE_ALPHA = 8;

// ---- texture stages ----
inline constexpr uint32_t kD3DTextureStages = 8;

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    // The low 16 bits hold a coordinate set index and the high bits one of the D3DTSS_TCI modes.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    // A float bit pattern, like the bump matrix, scale and offset states. MAXMIPLEVEL below is a
    // plain integer.
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
// Sizes a per-stage table indexed by state; slots 0 and 12 have no named state. It has to grow
// with any larger state number.
inline constexpr uint32_t kD3DStageStateCount = 29;  // one past the largest value

inline constexpr uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
// The camera-space modes generate coordinates from the vertex instead of reading a set. They are
// or-ed with an index: 0x20001 is the camera-space position with index 1.
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

enum D3DTEXTUREOP : uint32_t {
    // Disabling the colour operation of a stage also ends the chain, so later stages have no
    // effect.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // The signed forms subtract 0.5 from the sum, so an argument of 0.5 leaves the other
    // unchanged.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    // MULTIPLYADD and LERP take three arguments, the extra one coming from COLORARG0 or ALPHAARG0.
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// The low four bits choose the source and the higher bits modify it, so mask before comparing:
// 0x12 is the inverted texture colour, and 0x12 & 0x0F gives D3DTA_TEXTURE.
inline constexpr uint32_t D3DTA_SELECTMASK = 0x0F;
inline constexpr uint32_t D3DTA_DIFFUSE = 0x00;
inline constexpr uint32_t D3DTA_CURRENT = 0x01;
inline constexpr uint32_t D3DTA_TEXTURE = 0x02;
inline constexpr uint32_t D3DTA_TFACTOR = 0x03;
inline constexpr uint32_t D3DTA_SPECULAR = 0x04;
inline constexpr uint32_t D3DTA_TEMP = 0x05;
inline constexpr uint32_t D3DTA_COMPLEMENT = 0x10;
inline constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x20;

enum D3DTEXTUREFILTERTYPE : uint32_t {
    // As the mip filter, NONE turns mipmapping off and only the most detailed usable level is
    // sampled.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FLATCUBIC = 4,
    D3DTEXF_GAUSSIANCUBIC = 5,
};

enum D3DTEXTUREADDRESS : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

enum D3DTEXTURETRANSFORMFLAGS : uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag to or with a count, not another count. With COUNT3 it makes 259, and the first two
    // coordinates are divided by the third.
    D3DTTFF_PROJECTED = 256,
};

// ---- lights ----
enum D3DLIGHTTYPE : uint32_t {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// ---- records ----
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    // Lights with a position have no effect beyond this distance; directional lights ignore it.
    float Range;
    float Falloff;
    // Intensity is divided by A0 + A1 * d + A2 * d * d at distance d. With 1, 0 and 0 it does not
    // fade before Range.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Theta is the full angle of a spotlight's bright inner cone and Phi that of its outer edge,
    // in radians. Falloff shapes the fade between them.
    float Theta;
    float Phi;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    // The specular exponent: larger values give a smaller, sharper highlight.
    float Power;
};

// D3DVIEWPORT8 comes with the math types (platform/d3dx/d3dx_types.h).

struct D3DRECT {
    // Two corners, not a corner and a size, with the second exclusive: (10, 20, 110, 70) covers
    // 100 by 50 pixels.
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

struct D3DDISPLAYMODE {
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
    // The refresh rate takes part, so two modes of equal size and format but different rates are
    // not equal.
    bool operator==(const D3DDISPLAYMODE& o) const {
        return Width == o.Width && Height == o.Height && RefreshRate == o.RefreshRate &&
               Format == o.Format;
    }
};

struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    PlatformWindow* hDeviceWindow;
    int32_t Windowed;
    int32_t EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    // Direct3D expects 0 here for a windowed device, which follows the desktop's rate.
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t FullScreen_PresentationInterval;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t Width;
    uint32_t Height;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next. It can exceed the width times the pixel size, so step rows
    // by Pitch and do not copy a level as one packed block.
    int32_t Pitch;
    void* pBits;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
    uint32_t FVF;
};

struct D3DINDEXBUFFER_DESC {
    // INDEX16 or INDEX32, which sets how to count: a Size of 600 bytes holds 300 indices of 16
    // bits or 150 of 32 bits.
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
};

// Vertex shader versions as the caps report them.
inline constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) {
    // Version 1.1 becomes 0xFFFE0101. Both parts must fit in 8 bits.
    return 0xFFFE0000u | (major << 8) | minor;
}
// The different upper half makes every pixel version compare greater than every vertex version, so
// compare versions of one kind only.
inline constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}
// Drops the kind and the minor part, so it serves both: 0xFFFE0101 gives 1, and a reported version
// of 0 gives 0.
inline constexpr uint32_t D3DSHADER_VERSION_MAJOR(uint32_t version) {
    return (version >> 8) & 0xFF;
}

// What a device reports it can do. The Caps words are bit sets to test with &, while the Max
// fields are limits to compare against.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t Caps;
    uint32_t Caps2;
    uint32_t Caps3;
    uint32_t PresentationIntervals;
    uint32_t CursorCaps;
    uint32_t DevCaps;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t ZCmpCaps;
    uint32_t SrcBlendCaps;
    uint32_t DestBlendCaps;
    uint32_t AlphaCmpCaps;
    uint32_t ShadeCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t CubeTextureFilterCaps;
    uint32_t VolumeTextureFilterCaps;
    uint32_t TextureAddressCaps;
    uint32_t VolumeTextureAddressCaps;
    uint32_t LineCaps;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxVolumeExtent;
    uint32_t MaxTextureRepeat;
    uint32_t MaxTextureAspectRatio;
    uint32_t MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    uint32_t StencilCaps;
    uint32_t FVFCaps;
    uint32_t TextureOpCaps;
    // Stages that can be chained and textures that can be bound at once are separate limits, and a
    // multitexture setup has to respect both.
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t VertexProcessingCaps;
    uint32_t MaxActiveLights;
    uint32_t MaxUserClipPlanes;
    uint32_t MaxVertexBlendMatrices;
    uint32_t MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    // Limits a single draw call, so larger batches must be split.
    uint32_t MaxPrimitiveCount;
    uint32_t MaxVertexIndex;
    uint32_t MaxStreams;
    uint32_t MaxStreamStride;
    uint32_t VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t PixelShaderVersion;
    float MaxPixelShaderValue;
};

// Bytes of one vertex of a flexible vertex format (0 for a code without a position).
uint32_t D3DFvfStride(uint32_t fvf);
// Vertices that a primitive count of a type uses (0 for an unknown type).
uint32_t D3DPrimitiveVertexCount(D3DPRIMITIVETYPE type, uint32_t primitiveCount);
// Bytes per pixel of an uncompressed colour format, 0 when not one.
uint32_t D3DFormatBytesPerPixel(D3DFORMAT format);
// Colour bits of a display or back-buffer format (16, 24 or 32), 0 when not one.
uint32_t D3DFormatColorBits(D3DFORMAT format);
