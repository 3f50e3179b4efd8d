// The one translation unit that holds Wuffs's implementation (GIF and LZW only).
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include "bench/third_party/wuffs/wuffs-v0.4.c"

#include "bench/wuffs_gif.h"

#include <stdlib.h>
#include <string.h>

// Decodes each frame into one palette-indexed buffer and passes it to on_frame; with a null
// on_frame it only decodes. No disposal is done here, so the buffer carries over from frame to
// frame. Returns NULL on success, else a message in static storage, which the caller must not
// free.
const char* wuffs_bench_decode(const uint8_t* data, size_t size, wuffs_bench_frame_fn on_frame, void* user) {
  wuffs_gif__decoder* decoder = wuffs_gif__decoder__alloc();
  if (!decoder) return "out of memory";
  // Wuffs reads but never writes through a reader's pointer.
  wuffs_base__io_buffer src = wuffs_base__ptr_u8__reader((uint8_t*)data, size, true);
  wuffs_base__image_config image_config;
  const char* error = NULL;
  // Both start as NULL so that any jump to done can free them, whether or not they were allocated
  // yet.
  uint8_t* memory = NULL;
  uint8_t* workbuf = NULL;

  wuffs_base__status status = wuffs_gif__decoder__decode_image_config(decoder, &image_config, &src);
  if (!wuffs_base__status__is_ok(&status)) {
    error = wuffs_base__status__message(&status);
    goto done;
  }
  const uint32_t width = wuffs_base__pixel_config__width(&image_config.pixcfg);
  const uint32_t height = wuffs_base__pixel_config__height(&image_config.pixcfg);
  // Keeps the size from the file and changes only the format, to one index byte per pixel. A 64x64
  // picture then takes 4096 + 1024 = 5120 bytes.
  wuffs_base__pixel_config__set(&image_config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
  // The palette's 1024 bytes come first, then the indexes.
  const size_t length = (size_t)width * height + WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH;
  memory = (uint8_t*)malloc(length);
  const uint64_t workbuf_length = wuffs_gif__decoder__workbuf_len(decoder).max_incl;
  // malloc(0) may return NULL, which the check below would take for lack of memory, so at least
  // one byte is requested.
  workbuf = (uint8_t*)malloc(workbuf_length ? (size_t)workbuf_length : 1);
  if (!memory || !workbuf) {
    error = "out of memory";
    goto done;
  }
  wuffs_base__pixel_buffer pixels;
  status = wuffs_base__pixel_buffer__set_from_slice(&pixels, &image_config.pixcfg,
                                                    wuffs_base__make_slice_u8(memory, length));
  if (!wuffs_base__status__is_ok(&status)) {
    error = wuffs_base__status__message(&status);
    goto done;
  }
  for (;;) {
    wuffs_base__frame_config frame_config;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame_config, &src);
    // The end of the animation arrives as a note, which is_ok also rejects, so it has to be tested
    // first.
    if (status.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&status)) {
      error = wuffs_base__status__message(&status);
      goto done;
    }
    status = wuffs_gif__decoder__decode_frame(decoder, &pixels, &src, WUFFS_BASE__PIXEL_BLEND__SRC,
                                              wuffs_base__make_slice_u8(workbuf, (size_t)workbuf_length), NULL);
    if (!wuffs_base__status__is_ok(&status)) {
      error = wuffs_base__status__message(&status);
      goto done;
    }
    if (on_frame) {
      wuffs_base__rect_ie_u32 r = wuffs_base__frame_config__bounds(&frame_config);
      // The pointer skips the palette, and the bounds are half-open. The next frame is decoded
      // into the same memory, which is freed on return, so the callback must copy what it wants to
      // keep.
      on_frame(user, memory + WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH, width, height, r.min_incl_x,
               r.min_incl_y, r.max_excl_x, r.max_excl_y);
    }
  }
done:
  free(workbuf);
  free(memory);
  free(decoder);
  return error;
}

// Sets all three channels to the same value, so only greys are possible. Nothing is clipped: r
// must lie inside the canvas.
static void fill_rect(uint8_t* pixels, uint32_t width, wuffs_base__rect_ie_u32 r, uint8_t value) {
  // The width is an unsigned difference and would wrap to a huge count if the edges were reversed.
  if (r.max_excl_x <= r.min_incl_x) return;
  for (uint32_t y = r.min_incl_y; y < r.max_excl_y; ++y)
    memset(pixels + ((size_t)y * width + r.min_incl_x) * 3, value, (size_t)(r.max_excl_x - r.min_incl_x) * 3);
}

// One offset serves both buffers, so they must share the same width. At width 10, pixel (2, 1)
// starts at byte (10 + 2) * 3 = 36.
static void copy_rect(uint8_t* to, const uint8_t* from, uint32_t width, wuffs_base__rect_ie_u32 r) {
  if (r.max_excl_x <= r.min_incl_x) return;
  for (uint32_t y = r.min_incl_y; y < r.max_excl_y; ++y) {
    const size_t offset = ((size_t)y * width + r.min_incl_x) * 3;
    memcpy(to + offset, from + offset, (size_t)(r.max_excl_x - r.min_incl_x) * 3);
  }
}

// Leaves the canvas empty but reusable: a second call frees only NULLs, and zero capacity makes
// the next composite allocate again.
void wuffs_bench_canvas_free(wuffs_bench_canvas* canvas) {
  free(canvas->pixels);
  free(canvas->saved);
  canvas->pixels = canvas->saved = NULL;
  canvas->capacity = 0;
}

// Decodes BGR straight into the canvas, undoing each frame just before the next is drawn, so the
// last frame stays visible. After an error, *frames holds the number of frames completed before
// it.
const char* wuffs_bench_composite(const uint8_t* data, size_t size, wuffs_bench_canvas* canvas, uint8_t background,
                                  int* frames) {
  *frames = 0;
  wuffs_gif__decoder* decoder = wuffs_gif__decoder__alloc();
  if (!decoder) return "out of memory";
  wuffs_base__io_buffer src = wuffs_base__ptr_u8__reader((uint8_t*)data, size, true);
  wuffs_base__image_config image_config;
  const char* error = NULL;
  uint8_t* workbuf = NULL;

  wuffs_base__status status = wuffs_gif__decoder__decode_image_config(decoder, &image_config, &src);
  if (!wuffs_base__status__is_ok(&status)) {
    error = wuffs_base__status__message(&status);
    goto done;
  }
  const uint32_t width = wuffs_base__pixel_config__width(&image_config.pixcfg);
  const uint32_t height = wuffs_base__pixel_config__height(&image_config.pixcfg);
  wuffs_base__pixel_config__set(&image_config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__BGR,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
  const size_t length = (size_t)width * height * 3;
  // The buffers only grow, so repeated runs on the same file allocate once. Old contents are not
  // needed, hence free and malloc instead of realloc.
  if (length > canvas->capacity) {
    wuffs_bench_canvas_free(canvas);
    canvas->pixels = (uint8_t*)malloc(length ? length : 1);
    canvas->saved = (uint8_t*)malloc(length ? length : 1);
    if (!canvas->pixels || !canvas->saved) {
      wuffs_bench_canvas_free(canvas);
      error = "out of memory";
      goto done;
    }
    // Set only once both buffers exist, since it vouches for the size of each.
    canvas->capacity = length;
  }
  canvas->width = width;
  canvas->height = height;
  // A reused canvas still shows the previous run. The saved buffer needs no clearing, as an area
  // is read from it only after being copied there.
  memset(canvas->pixels, background, length);
  const uint64_t workbuf_length = wuffs_gif__decoder__workbuf_len(decoder).max_incl;
  workbuf = (uint8_t*)malloc(workbuf_length ? (size_t)workbuf_length : 1);
  if (!workbuf) {
    error = "out of memory";
    goto done;
  }
  wuffs_base__pixel_buffer pixels;
  // The decoder writes directly into canvas->pixels, so this must follow any reallocation above.
  status = wuffs_base__pixel_buffer__set_from_slice(&pixels, &image_config.pixcfg,
                                                    wuffs_base__make_slice_u8(canvas->pixels, length));
  if (!wuffs_base__status__is_ok(&status)) {
    error = wuffs_base__status__message(&status);
    goto done;
  }
  // Nothing precedes the first frame, so there is nothing to undo.
  wuffs_base__animation_disposal disposal = WUFFS_BASE__ANIMATION_DISPOSAL__NONE;
  wuffs_base__rect_ie_u32 disposed = wuffs_base__empty_rect_ie_u32();
  for (;;) {
    wuffs_base__frame_config frame_config;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame_config, &src);
    if (status.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&status)) {
      error = wuffs_base__status__message(&status);
      goto done;
    }
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_BACKGROUND)
      fill_rect(canvas->pixels, width, disposed, background);
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS)
      copy_rect(canvas->pixels, canvas->saved, width, disposed);
    disposal = wuffs_base__frame_config__disposal(&frame_config);
    disposed = wuffs_base__frame_config__bounds(&frame_config);
    // Must come after the previous frame's disposal and before decoding, so that the copy holds
    // exactly what this frame is about to cover.
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS)
      copy_rect(canvas->saved, canvas->pixels, width, disposed);
    // SRC_OVER lets the canvas show through transparent pixels; SRC replaces whatever is there.
    const wuffs_base__pixel_blend blend = wuffs_base__frame_config__overwrite_instead_of_blend(&frame_config)
                                              ? WUFFS_BASE__PIXEL_BLEND__SRC
                                              : WUFFS_BASE__PIXEL_BLEND__SRC_OVER;
    status = wuffs_gif__decoder__decode_frame(decoder, &pixels, &src, blend,
                                              wuffs_base__make_slice_u8(workbuf, (size_t)workbuf_length), NULL);
    if (!wuffs_base__status__is_ok(&status)) {
      error = wuffs_base__status__message(&status);
      goto done;
    }
    ++*frames;
  }
done:
  // The canvas is not freed here: it belongs to the caller, who reads the picture from it and
  // releases it with wuffs_bench_canvas_free.
  free(workbuf);
  free(decoder);
  return error;
}
