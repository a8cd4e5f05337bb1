#ifndef PLATFORM_WIN_DXGIFORMAT_H_
#define PLATFORM_WIN_DXGIFORMAT_H_

// The surface formats of the window system's graphics infrastructure that the display asks
// overlay support for, with the window system's values.
enum DXGI_FORMAT {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R10G10B10A2_UNORM = 24,
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
  DXGI_FORMAT_NV12 = 103,
  DXGI_FORMAT_YUY2 = 107,
};

#endif  // PLATFORM_WIN_DXGIFORMAT_H_
