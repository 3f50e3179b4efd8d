#pragma once

// Wuffs's GIF decoder behind a small C interface, so that the benchmark can
// race it from C++ while Wuffs itself is compiled as C, on its own.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called after each decoded frame with the canvas (one palette index per
// pixel, rows of `width` bytes) and the frame's rectangle in it, [x0, x1) x
// [y0, y1), clipped to the canvas.
typedef void (*wuffs_bench_frame_fn)(void* user, const uint8_t* canvas, uint32_t width, uint32_t height,
                                     uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// Decodes the whole GIF in `data` the way a loader would: a decoder and a
// canvas-sized index buffer allocated for this call, every frame decoded into
// it. `on_frame` may be NULL. Answers NULL, or Wuffs's message on failure.
const char* wuffs_bench_decode(const uint8_t* data, size_t size, wuffs_bench_frame_fn on_frame, void* user);

// A BGR canvas (3 bytes a pixel, rows of 3 * width bytes) and the copy that
// restore-previous disposal needs, kept by the caller across calls so that
// only the first call allocates.
typedef struct {
  uint8_t* pixels;
  uint8_t* saved;
  size_t capacity;
  uint32_t width, height;
} wuffs_bench_canvas;

// Decodes every frame of `data` straight into the canvas, filled with
// `background` first, blending each frame as its configuration says and
// applying its disposal before the next one. Sets *frames to the frames
// composited. Answers NULL, or Wuffs's message on failure.
const char* wuffs_bench_composite(const uint8_t* data, size_t size, wuffs_bench_canvas* canvas, uint8_t background,
                                  int* frames);

void wuffs_bench_canvas_free(wuffs_bench_canvas* canvas);

#ifdef __cplusplus
}  // extern "C"
#endif
