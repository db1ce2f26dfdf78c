#include "framework/metal/Device.h"

#include <cstdlib>
#include <cstring>

#include "framework/metal/internal/GpuAccess.h"
#include "framework/metal/linux/GpuCommands.h"
#include "framework/metal/linux/GpuDevice.h"

namespace morvel::metal {

Device* Device::getShared() {
    static Device* const shared = []() -> Device* {
        platform::GpuDevice* gpu = platform::GpuDevice::shared();
        return gpu != nullptr ? new Device(*gpu) : nullptr;
    }();
    return shared;
}

bool isAvailable() {
    return Device::getShared() != nullptr;
}

bool hasUsableGpu() {
    const Device* device = Device::getShared();
    if (device == nullptr)
        return false;
    const char* software = std::getenv(kSoftwareGpuVariable);
    return !device->isSoftware() || (software != nullptr && *software != '\0' && std::strcmp(software, "0") != 0);
}

ObjectRef Device::newCommandQueue() const {
    return toObjectRef(platform::CommandQueue::create());
}

String Device::getName() const {
    return String(gpu_.getName());
}

bool Device::supportsTextureSampleCount(int count) const {
    return gpu_.supportsSampleCount(count);
}

bool Device::isSoftware() const {
    return gpu_.isSoftware();
}

}  // namespace morvel::metal
