/*
 * Walks one document at depth one, under an empty label, through a counting sink, and reports the
 * budget's first fault and the bytes written.
 */
#include "content/DocumentExtractor.h"

#include "content/DocumentWalk.h"
#include "content/ExtractBudget.h"

namespace vorlix {

ExtractResult ExtractDocument(int fd, int64_t size, DocumentKind kind, TextSink& sink, const ExtractContext& context)
{
    ExtractBudget budget(context);
    BudgetSink counted(sink, budget);
    DocumentWalk(counted, budget).File(fd, size, kind, std::string(), 1);
    return {budget.Status(), counted.Written()};
}

} // namespace vorlix
