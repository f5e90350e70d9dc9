// Pictures: JPEG resources decoded by the platform's imaging component into DIB sections.
#include <wincodec.h>

#include <map>

#include "forms_internal.h"

namespace forms::internal {
namespace {

// Holds one COM interface and releases it.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface** out() { return &pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

IWICImagingFactory* ImagingFactory() {
  static IWICImagingFactory* const factory = [] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // once, on the UI thread, for the whole run
    IWICImagingFactory* made = nullptr;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(&made));
    return made;
  }();
  return factory;
}

struct ResourceBytes {
  BYTE* data = nullptr;
  DWORD size = 0;
};

ResourceBytes FindPictureResource(int resourceId) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (info == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, info);
  if (loaded == nullptr) return {};
  return {static_cast<BYTE*>(LockResource(loaded)), SizeofResource(module, info)};
}

HBITMAP DecodePicture(int resourceId) {
  const ResourceBytes bytes = FindPictureResource(resourceId);
  IWICImagingFactory* factory = ImagingFactory();
  if (bytes.data == nullptr || factory == nullptr) return nullptr;

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(factory->CreateStream(stream.out())) || FAILED(stream->InitializeFromMemory(bytes.data, bytes.size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())) ||
      FAILED(decoder->GetFrame(0, frame.out())) || FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height))) {
    return nullptr;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as the decoder gives the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

HBITMAP PictureBitmap(const Picture& picture) {
  // A handful of pictures, shared by every control that shows one, kept for the run.
  static std::map<int, HBITMAP> decoded;
  auto [entry, made] = decoded.try_emplace(picture.resourceId, nullptr);
  if (made) entry->second = DecodePicture(picture.resourceId);
  return entry->second;
}

}  // namespace forms::internal
