/*
 * The stand-in for a named, process-wide mutex used only to tell whether
 * another instance of the program is running: a lock file "<name>.lock" in
 * the user's runtime folder held with flock. The first holder keeps the lock
 * until Release or destruction; a later Acquire while it is held reports
 * AlreadyExisted and holds nothing. A lock that cannot be made at all reads
 * as not existing; the caller goes on either way.
 */
#pragma once

#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // `name` is a plain file name part (no '/').
    static InstanceLock Acquire(const std::string& name);

    bool AlreadyExisted() const { return m_existed; }
    void Release();

private:
    int m_fd = -1;
    bool m_existed = false;
};

} // namespace platform
