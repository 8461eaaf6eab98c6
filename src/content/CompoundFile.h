#pragma once
#include <cstdint>

namespace vorlix {

// What the streams of an OLE2 compound file say: the container of old Word,
// Excel and PowerPoint files, and of new ones saved with a password.
enum class CompoundLook : uint8_t {
    Plain,     // readable as it is, or no compound file libgsf can open
    Encrypted, // the document needs a password
};

// Looks at the compound file open at fd (read through its own descriptor;
// the offset of fd is not used): a password-protected OOXML package
// (EncryptionInfo and EncryptedPackage), the encryption flag of a Word FIB,
// the FILEPASS record of an Excel workbook, the encrypted marks of PowerPoint.
CompoundLook LookAtCompoundFile(int fd);

} // namespace vorlix
