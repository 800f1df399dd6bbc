#include "platform/folder_chooser_win.hpp"

#include "platform/nearest_folder.hpp"

#include <shobjidl.h>
#include <wrl/client.h>

namespace trovella::shell::platform {

using Microsoft::WRL::ComPtr;

std::optional<std::filesystem::path> choose_folder_over(HWND owner, const std::filesystem::path& start) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(L"Choose the destination folder");
  std::filesystem::path folder = nearest_folder(start);
  ComPtr<IShellItem> at;
  if (!folder.empty() && SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&at))))
    dialog->SetFolder(at.Get());
  // Fails with ERROR_CANCELLED when the user cancels.
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  ComPtr<IShellItem> chosen;
  PWSTR path = nullptr;
  if (FAILED(dialog->GetResult(&chosen)) || FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)))
    return std::nullopt;
  std::filesystem::path result(path);
  ::CoTaskMemFree(path);
  return result;
}

}  // namespace trovella::shell::platform
