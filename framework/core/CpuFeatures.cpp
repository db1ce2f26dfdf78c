#include "framework/core/CpuFeatures.h"

#include "framework/core/Unicode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace morvel {

namespace {

CpuFeatures detect() noexcept {
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    // __builtin_cpu_supports also asks whether the OS saves the wide registers (XGETBV).
    __builtin_cpu_init();
    f.sse2 = __builtin_cpu_supports("sse2");
    f.sse41 = __builtin_cpu_supports("sse4.1");
    f.sse42 = __builtin_cpu_supports("sse4.2");
    f.avx = __builtin_cpu_supports("avx");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.fma = __builtin_cpu_supports("fma");
    f.pclmul = __builtin_cpu_supports("pclmul");
    f.bmi2 = __builtin_cpu_supports("bmi2");
    // clang has no "f16c" for __builtin_cpu_supports; its VEX encoding needs what AVX needs of
    // the OS.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    f.f16c = f.avx && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
#endif
    return f;
}

CpuIdentity identify() {
    CpuIdentity id;
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12] = {};
    if (__get_cpuid(0, &regs[0], &regs[1], &regs[2], &regs[3])) {
        const unsigned order[3] = {regs[1], regs[3], regs[2]};  // EBX, EDX, ECX
        id.vendor.assign(reinterpret_cast<const char*>(order), sizeof order);
    }
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i)
            __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
        id.brand.assign(reinterpret_cast<const char*>(regs), sizeof regs);
    }
    for (std::string* text : {&id.vendor, &id.brand})
        *text = std::string(unicode::trimAsciiWhitespace(text->c_str()));
#endif
    return id;
}

}  // namespace

const CpuFeatures& cpuFeatures() noexcept {
    static const CpuFeatures features = detect();
    return features;
}

const CpuIdentity& cpuIdentity() {
    static const CpuIdentity identity = identify();
    return identity;
}

}  // namespace morvel
