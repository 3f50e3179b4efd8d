#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gif/types.h"
#include "platform/base/persistent.h"

namespace animgraph {

class TAnimgraph;
class TStream;

// One block of a GIF stream, belonging to one image for its whole life.
class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TAnimgraph* ownerImage) : FOwnerImage(ownerImage) {}
  const char* ClassName() const override { return "TGIFItem"; }

  virtual TStreamVersion RequiredVersion() const { return sv87a; }
  virtual void ReportWarning(int severity, const std::string& message);
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;

  void SaveToNamedFile(const std::string& fileName);
  void LoadFromNamedFile(const std::string& fileName);

  TAnimgraph* OwnerImage() const { return FOwnerImage; }

 protected:
  TAnimgraph* const FOwnerImage;
};

// An owning list of items. An item destroyed directly detaches itself first.
class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TAnimgraph* ownerImage) : FOwnerImage(ownerImage) {}
  ~TGIFList() override;
  const char* ClassName() const override { return "TGIFList"; }

  virtual void ReportWarning(int severity, const std::string& message);
  virtual void SaveToStream(TStream& stream);
  virtual void LoadFromStream(TStream& stream, TObject* parent) = 0;

  TGIFItem* ItemAt(int index) const { return FItemList.at(static_cast<std::size_t>(index)).get(); }
  int ItemCount() const { return static_cast<int>(FItemList.size()); }
  // Takes ownership; answers the index of the new last item.
  int Append(std::unique_ptr<TGIFItem> item);
  // Takes ownership; the item stands at index afterwards (0 <= index <= ItemCount()).
  void Insert(int index, std::unique_ptr<TGIFItem> item);
  void DeleteAt(int index);
  // Takes the item out without destroying it; answers its former index or -1.
  // The caller becomes its owner.
  int Detach(TGIFItem* item);
  void DeleteAll();

  TAnimgraph* OwnerImage() const { return FOwnerImage; }

 protected:
  std::vector<std::unique_ptr<TGIFItem>> FItemList;
  TAnimgraph* const FOwnerImage;
};

}  // namespace animgraph
