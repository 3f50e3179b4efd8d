/*
 * Gives each text one named constant, so code that reports a condition and code that tests for it
 * can share the same wording. Each is an inline constexpr pointer to a string literal: source
 * files that include the header share one object, nothing is allocated, and the text lives as long
 * as the program. Compare a caught exception's what() by content, with strcmp, since its pointer
 * need not be the one held here.
 */
#pragma once

// The library's fixed texts: failure and warning messages, progress captions.
namespace animgraph {

inline constexpr const char* sImageEmpty = "Image is empty";
inline constexpr const char* sInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* sPrematureEnd = "Premature end of data";
inline constexpr const char* sInvalidSignature = "Invalid GIF signature";
inline constexpr const char* sUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* sInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size";
inline constexpr const char* sInvalidExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* sDecoderUnderrun = "Decoder bit buffer under-run";
// The load and save fuzzer compares what() with this text to recognise the one save failure it
// accepts, that of an image without frames. No other message may have the same text, or that
// harness would let a different failure pass as this one.
inline constexpr const char* sUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* sUnknownExtension = "Unknown extension type";
inline constexpr const char* sExtensionLabelMismatch =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* sBadAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* sInvalidData = "Invalid GIF data";
inline constexpr const char* sInvalidColorIndex = "Invalid color index";
inline constexpr const char* sColorTableOverflow = "Color table overflow";
inline constexpr const char* sColorTableEmpty = "Color table is empty";
inline constexpr const char* sCircularTableEntry = "Circular decoder table entry";
inline constexpr const char* sColorNotInTable = "Color not in color table";
// A notice, not a refusal: decoded indices past the end of their table grow the table, so the
// image can still be saved.
inline constexpr const char* sColorTableGrown = "Color table enlarged to hold the color indices of its frames";
inline constexpr const char* sInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* sWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* sHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* sImageTooLarge = "Image too large";
inline constexpr const char* sObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* sUnsupportedClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* sFailedClipboardStore = "Failed to store GIF on clipboard";
inline constexpr const char* sFrameOfOtherImage = "Frame belongs to another image";
inline constexpr const char* sFrameAlreadyAdded = "Frame is already in the image";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* sInvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* sImageHasNoDIB = "Image has no DIB";
inline constexpr const char* sInvalidReductionMethod = "Invalid reduction method";
// Both ends of the range are allowed. Eight bits tell 2^8 = 256 colors apart, the most a GIF color
// table holds.
inline constexpr const char* sInvalidReductionBits = "Reduction bits must be 0 to 8";

// The captions are complete texts without placeholders, so a percentage or frame number has to
// travel separately.
inline constexpr const char* sProgressLoading = "Loading...";
inline constexpr const char* sProgressSaving = "Saving...";
inline constexpr const char* sProgressConverting = "Converting...";
inline constexpr const char* sProgressRendering = "Rendering...";
inline constexpr const char* sProgressCopying = "Copying...";
inline constexpr const char* sProgressOptimizing = "Optimizing...";

inline constexpr const char* sGIFImage = "GIF Image";

}  // namespace animgraph
