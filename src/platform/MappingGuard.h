#pragma once

namespace vorlix {

// Runs read(context), which reads from the file mapping [begin, end). When the file
// shrinks under the mapping, touching a page past its new end raises SIGBUS; that
// is caught here, read is left by a long jump and the result is false instead of a
// crash, so read must hold nothing that needs cleaning up. A SIGBUS anywhere else
// goes on to the handler that was installed before (or the default action).
bool GuardMappingRead(const void* begin, const void* end, void (*read)(void* context), void* context);

} // namespace vorlix
