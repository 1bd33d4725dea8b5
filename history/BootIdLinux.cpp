#include <fstream>
#include <string>

#include "TrafficHistory.h"

namespace brisvale::history {

// A random id the kernel draws at every boot: the same text for the whole life of one boot.
std::string systemBootId()
{
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return file ? id : std::string{};
}

}  // namespace brisvale::history
