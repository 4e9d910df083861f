#pragma once
// Makes the calling thread respect files' permission bits while it lives,
// even when the tests run as root (who otherwise may write in a read-only
// folder): CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER leave the
// thread's effective capabilities and come back at the end. Only the calling
// thread is affected. ok() is false when they could not be dropped.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zel::test {

class PermissionBitsApply {
public:
    PermissionBitsApply()
    {
        if (::geteuid() != 0) {
            m_ok = true;  // the bits apply already
            return;
        }
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &header, dropped) == 0;
        m_ok = m_dropped;
    }
    ~PermissionBitsApply()
    {
        if (m_dropped) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, m_saved);
        }
    }
    PermissionBitsApply(const PermissionBitsApply &) = delete;
    PermissionBitsApply &operator=(const PermissionBitsApply &) = delete;

    bool ok() const { return m_ok; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
    bool m_ok = false;
};

}  // namespace zel::test
