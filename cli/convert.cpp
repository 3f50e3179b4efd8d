// animgraph convert: PNG, BMP, ICO and GIF pictures into one GIF, reduced to
// palettes by the library's import.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "color/clip_palette.h"
#include "color/reduce.h"
#include "edit/import.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/icon.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

// The lookup below takes an exact match, case included, and the list of names comes out in this
// order.
const std::vector<std::pair<std::string, TReductionMethod>> kMethods{
    {"none", rdNone},         {"system20", rdSystem20},   {"halftone", rdHalftone256},
    {"systemgray", rdSystemGray}, {"monochrome", rdMonochrome}, {"grayscale", rdGrayScale},
    {"webcube", rdWebCube},   {"octree", rdOctree},       {"octree-system", rdOctreeWithSystem},
    {"custom", rdCustomPalette}, {"quality", rdHighQuality},
};

const std::vector<std::pair<std::string, TDitherKind>> kDithers{
    {"nearest", dtNearest}, {"floyd-steinberg", dtFloydSteinberg}, {"stucki", dtStucki},
    {"sierra", dtSierra},   {"jarvis", dtJarvisJudiceNinke},       {"stevenson-arce", dtStevensonArce},
    {"burkes", dtBurkes},
};

enum class TPictureKind { Gif, Png, Bmp, Ico, Unknown };

// By the first bytes, whatever the file is called.
TPictureKind KindOf(const std::vector<std::uint8_t>& b) {
  // The size is compared first, so a file shorter than the magic simply does not match and nothing
  // is read past its end.
  auto starts = [&](std::initializer_list<std::uint8_t> magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
  };
  if (starts({'G', 'I', 'F', '8'})) return TPictureKind::Gif;
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return TPictureKind::Png;
  if (starts({'B', 'M'})) return TPictureKind::Bmp;
  if (starts({0, 0, 1, 0})) return TPictureKind::Ico;
  return TPictureKind::Unknown;
}

bool IsIndexed(const TBitmap& bitmap) {
  return bitmap.PixelFormat() == pf1bit || bitmap.PixelFormat() == pf4bit || bitmap.PixelFormat() == pf8bit;
}

// Mask pixels are packed eight to a byte, the leftmost in the top bit: x = 10 is tested in byte 1
// of the row with 0x80 >> 2 = 0x20. No mask at all counts as no bit set.
bool AnyBitSet(const TPixelMap* mask) {
  if (mask == nullptr) return false;
  for (int y = 0; y < mask->Height(); ++y)
    for (int x = 0; x < mask->Width(); ++x)
      if (mask->Row(y)[x >> 3] & (0x80 >> (x & 7))) return true;
  return false;
}

// Widens both factors before multiplying, so the product of a large picture does not overflow an
// int.
std::uint64_t RowBytesOf(const TPixelMap* image) {
  if (image == nullptr) return 0;
  return static_cast<std::uint64_t>(image->Stride()) * static_cast<std::uint64_t>(image->Height());
}

// Gathers the inputs into FImage and writes it out. The calls go LoadPalette, AddInput for each
// input, then Save once. With a clip builder, true-color bitmaps wait in FClipFrames until Save,
// when the palette can be chosen from all of them; everything else enters FImage on arrival. A
// waiting frame remembers its place, so the output still follows the order of the inputs.
class TConverter {
 public:
  // Without FClip each picture is reduced by itself as it arrives. That is the case for every
  // method but octree and quality, and for those two when local tables are asked for.
  explicit TConverter(const ConvertOptions& options) : FOptions(options) {
    FImage.ReductionMethod = options.Method;
    FImage.ReductionBits = options.Bits;
    FImage.DitherKind = options.Dither;
    FImage.EncodingKind = options.Rle ? enRLE : enLZW;
    if ((options.Method == rdOctree || options.Method == rdHighQuality) && options.Tables != TClipTables::Local)
      FClip = std::make_unique<TClipPaletteBuilder>(options.Method);
  }

  // Each prints its own failure and answers false.
  bool LoadPalette();
  bool AddInput(const std::string& name);
  bool Save();

 private:
  void AddBitmap(std::unique_ptr<TBitmap> bitmap, const std::string& name);
  void AddBitmap(TBitmap& bitmap, const std::string& name);
  void AddClip();
  void AddSharedClip(const TPalette& palette);
  // Moves the frame at index at to index position.
  void Place(int at, int position);
  // Frames already in the image and those still waiting; before a frame is added, this is the
  // position it will have in the end.
  int FrameTotal() const { return FImage.Frames().ItemCount() + static_cast<int>(FClipFrames.size()); }
  void AddIcon(TIcon& icon, const std::string& name);
  void AddGif(TStream& stream, const std::string& name);
  void WarnWhenMaskIgnored(bool wanted, const std::string& name);
  void GrowScreen(int width, int height);
  void Animate();

  // All inputs share one budget: each reader may take what those before it
  // left, as one load of a GIF would.
  void Charge(std::uint64_t bytes) {
    // The charge is capped at what is left, as the unsigned budget would otherwise wrap around to
    // a huge one: 250 charged against 100 leaves 0.
    FBudgetLeft -= static_cast<std::size_t>(std::min<std::uint64_t>(bytes, FBudgetLeft));
  }

  // Held by reference, so the options must outlive the converter.
  const ConvertOptions& FOptions;
  TAnimgraph FImage;
  // Initialized from FImage, which therefore has to be declared before it.
  std::size_t FBudgetLeft = FImage.MaxLoadPixels;
  TPaletteHandle FPalette;  // rdCustomPalette only
  // Indexed by final position, so it matches FImage's frames only once the waiting ones are in
  // place.
  std::vector<bool> FFromGif;  // per frame of FImage
  std::optional<unsigned> FGifLoop;  // the loop count of the first GIF input that has one
  bool FAnyPicture = false;
  std::vector<std::string> FPictureInputs;  // never to be overwritten by OUT

  // True-color pictures wait for the whole clip when their palette may be
  // shared: each holds its place among the frames.
  struct TClipFrame {
    int Position;
    std::unique_ptr<TBitmap> Bitmap;
    TBitmapHandle Mask;  // none when no pixel is transparent
    std::string Name;
  };
  std::unique_ptr<TClipPaletteBuilder> FClip;
  std::vector<TClipFrame> FClipFrames;
};

bool TConverter::LoadPalette() {
  if (FOptions.Method != rdCustomPalette) return true;
  if (FOptions.PaletteFile.empty()) {
    PrintError("convert", "--method custom needs --palette FILE");
    return false;
  }
  TAnimgraph source;
  if (!LoadImage(source, FOptions.PaletteFile)) return false;
  const TGIFColorMap* table = source.GlobalColors().Count() > 0 ? &source.GlobalColors() : nullptr;
  for (int i = 0; table == nullptr && i < source.Frames().ItemCount(); ++i)
    if (source.Frames().FrameAt(i)->LocalColors().Count() > 0) table = &source.Frames().FrameAt(i)->LocalColors();
  if (table == nullptr) {
    PrintError(FOptions.PaletteFile, sNoColorTable);
    return false;
  }
  // `table` points into `source`, which is destroyed on return, so the palette is made from it
  // here.
  FPalette = table->MakePaletteHandle();
  return true;
}

bool TConverter::AddInput(const std::string& name) {
  try {
    TMemoryStream bytes;
    bytes.Bytes() = ReadInput(name);
    const TPictureKind kind = KindOf(bytes.Bytes());
    // Every input that is not a GIF is noted before it is decoded, for Save to compare with the
    // output name.
    if (kind != TPictureKind::Gif) FPictureInputs.push_back(name);
    const int before = FrameTotal();
    switch (kind) {
      case TPictureKind::Gif:
        AddGif(bytes, name);
        break;
      case TPictureKind::Png:
      case TPictureKind::Bmp: {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->MaxLoadBytes = FBudgetLeft;
        if (kind == TPictureKind::Png)
          LoadBitmapFromPNG(*bitmap, bytes, FOptions.Matte);
        else
          bitmap->LoadFromStream(bytes);
        Charge(RowBytesOf(bitmap->Handle()));
        AddBitmap(std::move(bitmap), name);
        break;
      }
      case TPictureKind::Ico: {
        TIcon icon;
        icon.MaxLoadBytes = FBudgetLeft;
        icon.LoadFromStream(bytes);
        Charge(RowBytesOf(icon.Image()));
        AddIcon(icon, name);
        break;
      }
      case TPictureKind::Unknown:
        PrintError(name, "Not a PNG, BMP, ICO or GIF picture");
        return false;
    }
    // Resizing fills only the new places, so earlier inputs keep their marks: with 2 frames so
    // far, a GIF of 3 sets entries 2 to 4 to true.
    FFromGif.resize(static_cast<std::size_t>(FrameTotal()), kind == TPictureKind::Gif);
    if (kind != TPictureKind::Gif && FrameTotal() > before) FAnyPicture = true;
  } catch (...) {
    PrintError(name, CurrentExceptionMessage());
    return false;
  }
  return true;
}

// Sends a bitmap one of two ways. Without a clip builder, or when it is indexed or empty, it is
// imported at once. Otherwise its colors are fed to the builder and the bitmap waits for AddClip.
void TConverter::AddBitmap(std::unique_ptr<TBitmap> bitmap, const std::string& name) {
  if (FClip == nullptr || IsIndexed(*bitmap) || bitmap->Empty()) {
    AddBitmap(*bitmap, name);
    return;
  }
  TBitmapHandle mask = bitmap->GetTransparent() ? bitmap->MakeMask() : nullptr;
  // A mask that marks no pixel is dropped, so that null means a wholly opaque picture from here
  // on.
  if (!AnyBitSet(mask.get())) mask.reset();
  bitmap->SetPixelFormat(pf24bit);
  TDIBReader reader(*bitmap, pf24bit);
  FClip->AddFrame(reader);
  // FrameTotal is evaluated before the push, so it does not count this frame: with 2 frames in the
  // image and 1 waiting, the position is 3.
  FClipFrames.push_back({FrameTotal(), std::move(bitmap), std::move(mask), name});
}

// Turns the waiting pictures into frames, once every input has been seen. A palette in the
// builder's answer means one global table for all of them; none means that each is reduced with a
// table of its own, as if it had never waited.
void TConverter::AddClip() {
  if (FClipFrames.empty()) return;
  // A shared table keeps one entry for transparency: the transparent pixels
  // take it, and an optimizer marks unchanged pixels with it.
  const int colors = std::max(1, (1 << FOptions.Bits) - 1);
  // 8 bits ask for 255 colors and 4 bits for 15; the lower bound keeps at least one color.
  const TClipChoice choice = FClip->Finish(colors, FOptions.Tables, FOptions.Dither);
  if (FClipFrames.size() > 1) {
    std::string note = std::to_string(FClipFrames.size()) + " pictures: " +
                       (choice.Palette != nullptr ? "one global table" : "a table each");
    if (choice.OwnError > 0 || choice.SharedError > 0) {
      char figures[96];
      std::snprintf(figures, sizeof figures, " (error %.2f shared, %.2f a table each)", choice.SharedError,
                    choice.OwnError);
      note += figures;
    }
    PrintNote(FOptions.Output, note);
  }
  if (choice.Palette != nullptr) {
    AddSharedClip(*choice.Palette);
    return;
  }
  // The waiting frames stand in ascending position, so when one is placed, all that come before it
  // are already in the list. With A and C in the image and B waiting for position 1, B is appended
  // at 2 and moved to 1, giving A, B, C.
  for (TClipFrame& f : FClipFrames) {
    if (f.Mask != nullptr) {
      f.Bitmap->SetMask(std::move(f.Mask));
      f.Bitmap->SetTransparent(true);
    }
    AddBitmap(*f.Bitmap, f.Name);
    // Frees the true-color pixels as soon as the frame exists, so that the whole clip is not held
    // in both forms.
    f.Bitmap.reset();
    Place(FImage.Frames().ItemCount() - 1, f.Position);
  }
  FClipFrames.clear();
}

// The clip through the global table: frames without tables of their own.
// The entry after the palette is every frame's transparent index, whether
// its pixels use it or not: the optimizer's diff needs one, and a table
// read back from the file has no room left to add it.
void TConverter::AddSharedClip(const TPalette& palette) {
  // The index just past the last color: 255 for a palette of 255, the highest that the one-byte
  // field can hold.
  const int transparent = palette.EntryCount();
  TClipFrameReducer reducer(palette, FOptions.Method, FOptions.Dither, transparent);
  std::vector<TPaletteEntry> table = palette.Entries();
  table.push_back(TPaletteEntry{0, 0, 0, 0});
  const TPalette global(std::move(table));
  FImage.GlobalColors().LoadFromPaletteHandle(&global);
  for (TClipFrame& f : FClipFrames) {
    std::unique_ptr<TBitmap> reduced = reducer.Reduce(*f.Bitmap, f.Mask.get());
    f.Bitmap.reset();
    FImage.AddFrame(reduced.get());
    TGIFSubImage& frame = *FImage.Frames().FrameAt(FImage.Frames().ItemCount() - 1);
    // A GIF frame without a local table is drawn with the global one. The reduced pixels fit it
    // because the global table begins with the same entries, in the same order, as the palette
    // given to the reducer.
    frame.LocalColors().RemoveAll();
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->SetHasTransparentIndex(true);
    control->SetTransparentIndex(static_cast<std::uint8_t>(transparent));
    frame.Extensions().Append(std::move(control));
    Place(FImage.Frames().ItemCount() - 1, f.Position);
  }
  FClipFrames.clear();
}

// `position` is the index after the item has been taken out. Between Detach and Insert only the
// raw pointer holds the item; the new unique_ptr then passes ownership back to the list.
void TConverter::Place(int at, int position) {
  if (at == position) return;
  TAnimgraphList& frames = FImage.Frames();
  TGIFItem* item = frames.ItemAt(at);
  frames.Detach(item);
  frames.Insert(position, std::unique_ptr<TGIFItem>(item));
}

void TConverter::AddBitmap(TBitmap& bitmap, const std::string& name) {
  // A bitmap may be flagged transparent without one transparent pixel, so the mask is looked at
  // too: only pixels that would really lose their transparency deserve a warning.
  const bool wanted = bitmap.GetTransparent() && AnyBitSet(bitmap.MakeMask().get());
  if (FOptions.Method == rdCustomPalette && !IsIndexed(bitmap)) {
    // The import reduces with the image's settings, which hold no palette:
    // the bitmap arrives reduced already, with its mask.
    std::unique_ptr<TBitmap> reduced =
        ReduceBitmapColors(bitmap, rdCustomPalette, FOptions.Dither, FOptions.Bits, FPalette.get());
    if (bitmap.GetTransparent()) {
      reduced->SetMask(bitmap.MakeMask());
      reduced->SetTransparent(true);
    }
    FImage.AddFrame(reduced.get());
  } else {
    FImage.AddFrame(&bitmap);
  }
  WarnWhenMaskIgnored(wanted, name);
}

void TConverter::AddIcon(TIcon& icon, const std::string& name) {
  // A custom palette is applied in AddBitmap, so the icon is first drawn to a bitmap and given a
  // copy of its mask. This calls the overload that takes a reference, which imports at once and
  // never joins the clip.
  if (FOptions.Method == rdCustomPalette) {
    TBitmap bitmap;
    DrawGraphicToBitmap(bitmap, icon);
    bitmap.SetMask(std::make_unique<TPixelMap>(*icon.Mask()));
    bitmap.SetTransparent(true);
    AddBitmap(bitmap, name);
    return;
  }
  const bool wanted = AnyBitSet(icon.Mask());
  FImage.AddFrame(&icon);
  WarnWhenMaskIgnored(wanted, name);
}

void TConverter::AddGif(TStream& stream, const std::string& name) {
  TAnimgraph source;
  source.OnParseWarning = [&name](TObject*, int, const std::string& message) {
    PrintWarning(name, message);
  };
  // The limit has to be set before the load, since it is what bounds it.
  source.MaxLoadPixels = FBudgetLeft;
  source.LoadFromStream(stream);
  // The first GIF that has a loop count decides; later ones are not asked.
  if (!FGifLoop) FGifLoop = LoopCount(source);
  for (int i = 0; i < source.Frames().ItemCount(); ++i) Charge(source.Frames().FrameAt(i)->PixelCount());
  GrowScreen(source.GetWidth(), source.GetHeight());
  for (int i = 0; i < source.Frames().ItemCount(); ++i) {
    TGIFSubImage& from = *source.Frames().FrameAt(i);
    // Skipped frames do not enter FrameTotal, so FFromGif gets no entry for them either.
    if (from.IsEmpty()) continue;
    auto frame = std::make_unique<TGIFSubImage>(&FImage);
    frame->Assign(&from);
    // A frame copy takes the local table only; a frame drawn with the
    // global table takes a copy of it as its own.
    if (frame->LocalColors().Count() == 0) frame->LocalColors().Assign(&source.GlobalColors());
    // The edges are read before the move, which leaves `frame` null. They may lie beyond the
    // source's screen: a frame 30 wide at left 90 needs 120 columns, even when the screen has 100.
    const int right = frame->Left() + frame->Width(), bottom = frame->Top() + frame->Height();
    FImage.AddFrame(std::move(frame));
    GrowScreen(right, bottom);
  }
}

// Looks at the last frame in the list, so it must be called right after the import and before
// Place moves that frame away.
void TConverter::WarnWhenMaskIgnored(bool wanted, const std::string& name) {
  const TAnimgraphList& frames = FImage.Frames();
  if (!wanted || frames.FrameAt(frames.ItemCount() - 1)->HasTransparency()) return;
  PrintWarning(name,
             "transparency ignored: the frame's color table is full (a paletted picture or --palette with "
             "256 colors leaves no entry for it; 255 colors at most do)");
}

// Each side only ever grows: 100x80 followed by 60x120 ends as 100x120.
void TConverter::GrowScreen(int width, int height) {
  if (width > FImage.GetWidth()) FImage.SetWidth(width);
  if (height > FImage.GetHeight()) FImage.SetHeight(height);
}

// Sets the delays and the loop count, and leaves a single frame without either. It needs all
// frames in their final places, since FFromGif is read by index.
void TConverter::Animate() {
  TAnimgraphList& frames = FImage.Frames();
  if (frames.ItemCount() < 2) return;
  for (int i = 0; i < frames.ItemCount(); ++i) {
    // A GIF's frame keeps its own timing unless --delay says otherwise.
    const bool fromGif = FFromGif[static_cast<std::size_t>(i)];
    if (FOptions.Delay || !fromGif)
      ControlOf(*frames.FrameAt(i)).SetFrameDelay(static_cast<std::uint16_t>(FOptions.Delay.value_or(kDefaultDelay)));
  }
  // The option wins, then the first GIF's count, then 0 (forever) if a picture gave a frame. When
  // only GIFs without a count came in, `loop` stays unset. The call below also clears looping
  // extensions that copied frames may have brought along.
  std::optional<unsigned> loop = FOptions.Loop ? FOptions.Loop : FGifLoop;
  if (!loop && FAnyPicture) loop = 0;
  SetLoopCount(FImage, loop);
}

// Refuses a bad output name or an empty result before any reduction is done. Waiting pictures
// count as frames here, although FImage may still be empty.
bool TConverter::Save() {
  for (const std::string& picture : FPictureInputs)
    if (SameFile(picture, FOptions.Output)) {
      PrintError(FOptions.Output, "is the input picture " + picture + ": refusing to overwrite it");
      return false;
    }
  if (FrameTotal() == 0) {
    PrintError(FOptions.Output, "No frames to write");
    return false;
  }
  TMemoryStream encoded;
  try {
    // Must run before Animate, which would otherwise miss the waiting pictures and match FFromGif
    // to the wrong frames.
    AddClip();
    Animate();
    FImage.SaveToStream(encoded);
  } catch (...) {
    PrintError(FOptions.Output, CurrentExceptionMessage());
    return false;
  }
  return WriteOutput(FOptions.Output, encoded.Bytes(), FOptions.Inputs);
}

}  // namespace

std::optional<TReductionMethod> ReductionMethodNamed(const std::string& name) {
  for (const auto& [known, method] : kMethods)
    if (known == name) return method;
  return std::nullopt;
}

std::optional<TDitherKind> DitherKindNamed(const std::string& name) {
  for (const auto& [known, dither] : kDithers)
    if (known == name) return dither;
  return std::nullopt;
}

std::vector<std::string> ReductionMethodNames() {
  std::vector<std::string> names;
  for (const auto& entry : kMethods) names.push_back(entry.first);
  return names;
}

std::vector<std::string> DitherKindNames() {
  std::vector<std::string> names;
  for (const auto& entry : kDithers) names.push_back(entry.first);
  return names;
}

// Stops at the first input that fails, and as only Save writes, the output is then left untouched.
// The palette is loaded first, so a missing one is reported before any input is read.
int RunConvert(const ConvertOptions& options) {
  TConverter converter(options);
  if (!converter.LoadPalette()) return 1;
  TProgressLine progress(options.Output);
  for (std::size_t i = 0; i < options.Inputs.size(); ++i) {
    if (!converter.AddInput(options.Inputs[i])) return 1;
    progress.Step(static_cast<int>(i + 1), static_cast<int>(options.Inputs.size()));
  }
  return converter.Save() ? 0 : 1;
}

}  // namespace animgraph::cli
