#include "content/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

namespace vorlix {

namespace {

// libgsf registers its object types on first use without a lock: those used
// here once, before two threads can race for one.
void InitGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Its complaints about a damaged file are not the user's business on
        // the terminal: the file is searched as its bytes all the same.
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        gsf_init();
        (void)gsf_input_stdio_get_type();
        (void)gsf_input_memory_get_type();
        (void)gsf_infile_msole_get_type();
    });
}

// Drops a reference of a GObject when it goes.
template <typename T>
class Ref {
public:
    explicit Ref(T* object)
        : object_(object)
    {
    }
    ~Ref()
    {
        if (object_)
            g_object_unref(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

// The first of the named streams the file holds; null for none.
GsfInput* Child(GsfInfile* file, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (GsfInput* child = gsf_infile_child_by_name(file, name))
            return child;
    return nullptr;
}

bool Holds(GsfInfile* file, const char* name)
{
    return Ref<GsfInput>(Child(file, {name})).get() != nullptr;
}

// Bytes [offset, offset + length) of a stream, or null where it is shorter.
const uint8_t* BytesAt(GsfInput* stream, int64_t offset, size_t length)
{
    if (offset < 0 || gsf_input_size(stream) < offset + int64_t(length) || gsf_input_seek(stream, offset, G_SEEK_SET))
        return nullptr;
    return gsf_input_read(stream, length, nullptr);
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A Word FIB starts with wIdent 0xA5EC; bit 8 of the flags at offset 10 is
// fEncrypted (set also for the XOR obfuscation, which needs the password too).
bool WordEncrypted(GsfInfile* file)
{
    const Ref<GsfInput> stream(Child(file, {"WordDocument"}));
    if (!stream)
        return false;
    const uint8_t* fib = BytesAt(stream.get(), 0, 12);
    return fib && Le16(fib) == 0xA5EC && (Le16(fib + 10) & 0x0100) != 0;
}

// The globals substream of a workbook begins with BOF; an encrypted one has a
// FILEPASS record before its EOF (the record headers stay readable).
bool ExcelEncrypted(GsfInfile* file)
{
    constexpr uint16_t kFilePass = 0x002F, kEof = 0x000A;
    constexpr int kRecordsLooked = 256; // FILEPASS follows BOF closely
    const Ref<GsfInput> stream(Child(file, {"Workbook", "Book"}));
    if (!stream)
        return false;
    int64_t offset = 0;
    for (int i = 0; i < kRecordsLooked; ++i) {
        const uint8_t* header = BytesAt(stream.get(), offset, 4);
        if (!header)
            return false;
        const uint16_t type = Le16(header);
        if (type == kFilePass)
            return true;
        if (type == kEof)
            return false;
        offset += 4 + Le16(header + 2);
    }
    return false;
}

// PowerPoint: the summary kept in a stream of its own, the Current User
// atom's header token of an encrypted presentation, or the last edit's atom
// naming an encrypted session (its record 4 bytes longer, 0x20).
bool PowerPointEncrypted(GsfInfile* file)
{
    constexpr uint32_t kEncryptedToken = 0xF3D1C4DF;
    constexpr uint16_t kUserEditAtom = 0x0FF5;
    constexpr uint32_t kWithSession = 0x20;
    const Ref<GsfInput> document(Child(file, {"PowerPoint Document"}));
    if (!document)
        return false;
    if (Holds(file, "EncryptedSummary"))
        return true;
    const Ref<GsfInput> user(Child(file, {"Current User"}));
    if (!user)
        return false;
    const uint8_t* atom = BytesAt(user.get(), 0, 20); // record header, size, token, offsetToCurrentEdit
    if (!atom)
        return false;
    if (Le32(atom + 12) == kEncryptedToken)
        return true;
    const uint8_t* edit = BytesAt(document.get(), Le32(atom + 16), 8);
    return edit && Le16(edit + 2) == kUserEditAtom && Le32(edit + 4) == kWithSession;
}

} // namespace

CompoundLook LookAtCompoundFile(int fd)
{
    InitGsf();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Ref<GsfInput> input(gsf_input_stdio_new(path.c_str(), nullptr));
    if (!input)
        return CompoundLook::Plain;
    const Ref<GsfInfile> file(gsf_infile_msole_new(input.get(), nullptr));
    if (!file)
        return CompoundLook::Plain;
    const bool encrypted = (Holds(file.get(), "EncryptionInfo") && Holds(file.get(), "EncryptedPackage")) || WordEncrypted(file.get())
        || ExcelEncrypted(file.get()) || PowerPointEncrypted(file.get());
    return encrypted ? CompoundLook::Encrypted : CompoundLook::Plain;
}

} // namespace vorlix
