// Headless presentation: the frame is only kept, for tests and screenshots.
#include "platform/present_common.h"

namespace vkt::platform {
namespace {

class HeadlessPresenter final : public Presenter {
 public:
  bool Present(const Frame& frame) override {
    if (!FrameIsValid(frame, &error_)) return false;
    store_.Keep(frame);
    return true;
  }
  bool LastFrame(CapturedFrame* out) const override { return out != nullptr && store_.Capture(out); }
  void Release() override {}
  const std::string& Error() const override { return error_; }

 private:
  FrameStore store_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Presenter> PresenterCreateHeadless() { return std::make_unique<HeadlessPresenter>(); }

}  // namespace vkt::platform
