#pragma once
// A transaction held for one scope: opened when the guard is made, rolled back when the
// guard goes unless commit() succeeded first, also when something throws. Works with a
// database handle that opens with transaction() and answers commit()/rollback() with a
// flag (QSqlDatabase) and with a store that opens with beginTransaction() and raises on
// failure (the local tables).
#include "platform/erro.h"

#include <QDebug>
#include <concepts>
#include <type_traits>

namespace ombrix {

template <class Banco>
class TransactionGuard {
public:
    explicit TransactionGuard(Banco &banco) : m_banco(banco), m_aberta(abre(banco)) {}
    ~TransactionGuard()
    {
        if (!m_aberta)
            return;
        try {
            m_banco.rollback();
        } catch (const Erro &e) {
            // A failed rollback must not hide the error that brought us here: it is only
            // told.
            qWarning().noquote() << QStringLiteral("Desfazer a transação falhou:") << e.mensagem();
        }
    }
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    // False when the transaction could not be opened; commit() then does nothing.
    bool aberta() const { return m_aberta; }

    // Commits; true when the work is kept. A refused commit leaves the transaction to the
    // rollback of the destructor.
    bool commit()
    {
        if (!m_aberta)
            return false;
        if constexpr (std::is_same_v<decltype(m_banco.commit()), bool>) {
            if (!m_banco.commit())
                return false;
        } else {
            m_banco.commit();
        }
        m_aberta = false;
        return true;
    }

private:
    static bool abre(Banco &banco)
    {
        if constexpr (requires { { banco.transaction() } -> std::convertible_to<bool>; }) {
            return banco.transaction();
        } else {
            banco.beginTransaction();
            return true;
        }
    }

    Banco &m_banco;
    bool m_aberta;
};

} // namespace ombrix
