#pragma once
// A full disk as a writer of this process meets it, without a disk of its own: while the
// guard lives, every file of the process takes at most Limite bytes (RLIMIT_FSIZE) and a
// write past that fails with EFBIG ("File too large") instead of ending the process
// (SIGXFSZ ignored). For a child process, AplicaDiscoCheio in QProcess's child modifier.
#include <csignal>
#include <sys/resource.h>

namespace ombrix::test {

inline void AplicaDiscoCheio(rlim_t Limite)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit l{};
    ::getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = Limite;
    ::setrlimit(RLIMIT_FSIZE, &l);
}

class DiscoCheio
{
public:
    explicit DiscoCheio(rlim_t Limite)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_antes);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        AplicaDiscoCheio(Limite);
    }
    ~DiscoCheio()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    DiscoCheio(const DiscoCheio &) = delete;
    DiscoCheio &operator=(const DiscoCheio &) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
};

} // namespace ombrix::test
