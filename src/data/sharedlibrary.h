#pragma once
// Libraries the program loads the first time it needs them rather than at every start (the dynamic
// loader's work for a large library and its own dependencies is paid by every start otherwise).

#include <QString>

#include <initializer_list>
#include <type_traits>

namespace zel {

struct SharedLibrary {
    void *handle = nullptr;
    QString failure;  // why it could not be loaded, or lacks a function; empty when it is usable
    QString what;  // the library's name in the texts

    // Loads the first of names that can be loaded (dlopen, symbols kept to the library); what names the
    // library in the failure text ("a biblioteca X não pôde ser carregada (...)").
    static SharedLibrary open(std::initializer_list<const char *> names, const QString &what);

    // Sets function to the library's symbol name; false when it has none, and the library is then
    // unusable ("a biblioteca X instalada não tem as funções esperadas").
    template <typename Function>
    bool take(Function &function, const char *name)
    {
        function = reinterpret_cast<std::remove_reference_t<Function>>(symbol(name));
        if (!function && failure.isEmpty())
            failure = QStringLiteral("a biblioteca %1 instalada não tem as funções esperadas").arg(what);
        return function != nullptr;
    }

private:
    void *symbol(const char *name) const;
};

}  // namespace zel
