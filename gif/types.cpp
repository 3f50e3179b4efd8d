/*
 * Defines the process-wide settings with their starting values.
 */
#include "gif/types.h"

namespace animgraph {

// Bits 0 to 3, 7, 9 and 10 are set, so pfRepeat is on while pfRepeatForever and pfTile are off.
TPaintFlags DefaultPaintFlags = 0x068F;
TReductionMethod DefaultReductionMethod = rdWebCube;
int DefaultReductionBits = 8;
TDitherKind DefaultDitherKind = dtNearest;
TEncodingKind DefaultEncodingKind = enLZW;
TThreadPriority DefaultPainterPriority = tpNormal;
int DefaultPlaybackSpeed = 100;
std::size_t DefaultMaxLoadPixels = std::size_t{1} << 28;
bool RenderWhileLoading = false;
bool OptimizeFormData = false;
bool IsPaletteDisplay = false;
bool AutoDitherActive = false;

}  // namespace animgraph
