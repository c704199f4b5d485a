#include "app/system_services.h"

namespace platform {

SystemServices::SystemServices(IDriveIo* drive)
    : widget_set_(CreateSystemWidgetSet()),
      desktop_(CreateSystemDesktop(*widget_set_)),
      shell_(CreateSystemShellNotify(*widget_set_)),
      scope_(std::make_unique<ServicesScope>(Services{.widget_set = widget_set_.get(),
                                                      .desktop = desktop_.get(),
                                                      .shell = shell_.get(),
                                                      .profile = &SystemProfile(),
                                                      .drive = drive})) {}

// The services go out of use before they are destroyed, in the reverse order of their making.
SystemServices::~SystemServices() {
  scope_.reset();
  shell_.reset();
  desktop_.reset();
  widget_set_.reset();
}

}  // namespace platform
