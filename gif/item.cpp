#include "gif/item.h"

#include "gif/document.h"
#include "platform/base/stream.h"

namespace animgraph {

void TGIFItem::ReportWarning(int severity, const std::string& message) {
  if (FOwnerImage != nullptr) FOwnerImage->ReportWarning(this, severity, message);
}

void TGIFItem::SaveToNamedFile(const std::string& fileName) {
  WriteNewFile(fileName, [this](TStream& file) { SaveToStream(file); });
}

void TGIFItem::LoadFromNamedFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

TGIFList::~TGIFList() { DeleteAll(); }

void TGIFList::ReportWarning(int severity, const std::string& message) {
  if (FOwnerImage != nullptr) FOwnerImage->ReportWarning(this, severity, message);
}

void TGIFList::SaveToStream(TStream& stream) {
  for (auto& item : FItemList) item->SaveToStream(stream);
}

int TGIFList::Append(std::unique_ptr<TGIFItem> item) {
  FItemList.push_back(std::move(item));
  return ItemCount() - 1;
}

void TGIFList::Insert(int index, std::unique_ptr<TGIFItem> item) {
  FItemList.insert(FItemList.begin() + index, std::move(item));
}

void TGIFList::DeleteAt(int index) {
  auto position = FItemList.begin() + index;
  std::unique_ptr<TGIFItem> item = std::move(*position);
  FItemList.erase(position);
  item.reset();
}

int TGIFList::Detach(TGIFItem* item) {
  // Searched from the end: the item detached is most often the last one.
  for (std::size_t i = FItemList.size(); i-- > 0;) {
    if (FItemList[i].get() == item) {
      FItemList[i].release();
      FItemList.erase(FItemList.begin() + static_cast<std::ptrdiff_t>(i));
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TGIFList::DeleteAll() {
  // Items leave the list before they die, first to last; taking them all out
  // at once keeps this linear (each one's detach then finds an empty list).
  // An item whose destruction appends to the list is caught by the loop.
  while (!FItemList.empty()) {
    std::vector<std::unique_ptr<TGIFItem>> items;
    items.swap(FItemList);
    for (auto& item : items) item.reset();
  }
}

}  // namespace animgraph
