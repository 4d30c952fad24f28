// pictures.hpp: how the headless layer draws pictures. The plain loop works one pixel and one
// colour channel at a time; where the processor has AVX2, a second loop draws eight pixels at
// a time, one in each vector lane. Both give the same bits; tests run each of them.
#pragma once

namespace kelvara::platform::detail {

enum class PictureLoop { kPlain, kAvx2 };

/// Whether this build and processor can run the AVX2 loop.
bool hasAvx2PictureLoop();

/// The loop the headless layer uses from now on: the AVX2 loop where it can run, else the plain
/// one. Asking for the AVX2 loop where it cannot run draws with the plain one.
PictureLoop& pictureLoop();

}  // namespace kelvara::platform::detail
