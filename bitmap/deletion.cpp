#include "bitmap/deletion.h"

#include "platform/file_system.h"

namespace stripemark::bitmap {

platform::Bool16 PicBoxDeleteBitmap(platform::Notifier& notifier, std::u16string strPathFile) {
  return platform::RunTrapped(notifier, kDeleteSite, platform::kFalse, [&]() -> platform::Bool16 {
    platform::FileSystemObject file_system;
    if (!platform::IsExactlyTrue(file_system.FileExists(strPathFile))) return platform::kFalse;
    file_system.DeleteFile(strPathFile, platform::kFalse);
    return platform::kTrue;
  });
}

}  // namespace stripemark::bitmap
