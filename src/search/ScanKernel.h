#pragma once

namespace vorlix {

// The vector instructions a content scanner uses, chosen when it is made.
enum class ScanKernel { Sse2, Avx2 };

// AVX2 where the processor has it, else SSE2.
ScanKernel BestScanKernel();

} // namespace vorlix
