#include "app/shared/app_options.h"

std::string AppOptions::RemoteAddress() const {
  std::lock_guard<std::mutex> lock(remoteAddressMutex_);
  return remoteAddress_;
}

void AppOptions::SetRemoteAddress(std::string address) {
  std::lock_guard<std::mutex> lock(remoteAddressMutex_);
  remoteAddress_ = std::move(address);
}

void ApplyAppOptionDefaults(AppOptions* options) {
  if (!options) return;
  options->batchTemplates.option = 2;
  options->analyseLoadedData = true;
  options->reloadDataAtStart = false;
  options->showFrameRate = false;
  options->acquisitionInformation = -1;
  options->minimumDisplayUpdate = 10;
  options->antiAliasing = false;
  options->renderingEngine = 0;
  options->headless = false;
  options->remoteDAQ = false;
  options->SetRemoteAddress("127.0.0.1");
  options->remotePort = 22221;
}
