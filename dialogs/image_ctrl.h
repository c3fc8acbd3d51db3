#pragma once
// CImageCtrl: the class of every hosted imaging control. Its saves are the
// engine's SaveToFile and SaveToMemory, which reduce colours before the
// palette format and put the Orientation tag of what they write as TIFF
// back to top-left (document/image_engine.h, document/tiff_orientation.h).

#include "dialogs/lead.h"

#include <cstdint>
#include <string>

class CImageCtrl : public CLead {
  Q_OBJECT

 public:
  explicit CImageCtrl(QWidget* parent = nullptr);
  ~CImageCtrl() override;

  short SaveToFile(const std::string& path, short format, short bits, short quality, short multiPage) {
    return engine().SaveToFile(path, format, bits, quality, multiPage);
  }
  short SaveToMemory(std::int32_t* handle, short format, short bits, short quality, std::int32_t* size) {
    return engine().SaveToMemory(handle, format, bits, quality, size);
  }
};
