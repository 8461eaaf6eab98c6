#include "platform/PseudoFileSystems.h"

#include <linux/magic.h>

namespace vorlix {

namespace {

// What the program does with file systems other than ordinary disks; every file
// system missing here is walked and offered as a drive.
struct FileSystemRule {
    std::string_view type; // as the mount table names it
    uint64_t magic;        // statfs f_type; 0 where it cannot tell this one apart
    bool walked;
    bool drive;
};

constexpr FileSystemRule kRules[] = {
    // Kernel interfaces, not files: neither walked nor drives. /proc's links
    // (every process's root and working folder) lead back into the whole tree.
    {"proc", PROC_SUPER_MAGIC, false, false},
    {"sysfs", SYSFS_MAGIC, false, false},
    {"cgroup", CGROUP_SUPER_MAGIC, false, false},
    {"cgroup2", CGROUP2_SUPER_MAGIC, false, false},
    {"devpts", DEVPTS_SUPER_MAGIC, false, false},
    {"debugfs", DEBUGFS_MAGIC, false, false},
    {"tracefs", TRACEFS_MAGIC, false, false},
    {"securityfs", SECURITYFS_MAGIC, false, false},
    {"pstore", PSTOREFS_MAGIC, false, false},
    {"bpf", BPF_FS_MAGIC, false, false},
    {"selinuxfs", SELINUX_MAGIC, false, false},
    {"efivarfs", EFIVARFS_MAGIC, false, false},
    {"binfmt_misc", BINFMTFS_MAGIC, false, false},
    {"configfs", 0x62656570, false, false},
    {"fusectl", 0x65735543, false, false},
    {"mqueue", 0x19800202, false, false},
    // Entering an automount point mounts it, possibly over a network that hangs.
    {"autofs", AUTOFS_SUPER_MAGIC, false, false},

    // Memory file systems hold real files (/tmp, /run/user, /dev/shm): walked.
    // But they are no drives, and a system has a dozen of them.
    {"tmpfs", TMPFS_MAGIC, true, false},
    {"devtmpfs", 0, true, false}, // reports tmpfs's magic; its devices are listed, never opened
    {"ramfs", RAMFS_MAGIC, true, false},
    {"rootfs", 0, true, false},
    {"hugetlbfs", HUGETLBFS_MAGIC, true, false},
    // Small kernel folders that are harmless to list: walked, no drives.
    {"rpc_pipefs", 0x67596969, true, false},
    {"nsfs", NSFS_MAGIC, true, false},
    {"nfsd", 0x6e667364, true, false},
    // Read-only package images, one mount per package: their files are real.
    {"squashfs", SQUASHFS_MAGIC, true, false},
    // Desktop and container helpers that show other places again; FUSE's magic
    // cannot tell them from real FUSE file systems, so a walk enters them.
    {"fuse.gvfsd-fuse", 0, true, false},
    {"fuse.portal", 0, true, false},
    {"fuse.lxcfs", 0, true, false},
};

// A magic shared by several rows must not say both "walked" and "not walked".
constexpr bool magicsAgree()
{
    for (const FileSystemRule& a : kRules)
        for (const FileSystemRule& b : kRules)
            if (a.magic != 0 && a.magic == b.magic && a.walked != b.walked)
                return false;
    return true;
}
static_assert(magicsAgree());

} // namespace

bool WalkerEntersFileSystem(uint64_t magic)
{
    for (const FileSystemRule& r : kRules)
        if (r.magic != 0 && r.magic == magic)
            return r.walked;
    return true;
}

bool OfferedAsDrive(std::string_view type)
{
    for (const FileSystemRule& r : kRules)
        if (r.type == type)
            return r.drive;
    return true;
}

} // namespace vorlix
