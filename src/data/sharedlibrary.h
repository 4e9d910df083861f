#pragma once
// Libraries the program loads the first time it needs them rather than at every start (the dynamic
// loader's work for a large library and its own dependencies is paid by every start otherwise).

#include <QString>

#include <initializer_list>
#include <type_traits>

namespace zel {

struct SharedLibrary {
    void *handle = nullptr;
    QString failure;  // why it could not be loaded; empty when it was

    // Loads the first of names that can be loaded (dlopen, symbols kept to the library); what names the
    // library in the failure text ("a biblioteca X não pôde ser carregada (...)").
    static SharedLibrary open(std::initializer_list<const char *> names, const QString &what);

    // Sets function to the library's symbol name; false when it has none.
    template <typename Function>
    bool take(Function &function, const char *name) const
    {
        function = reinterpret_cast<std::remove_reference_t<Function>>(symbol(name));
        return function != nullptr;
    }

private:
    void *symbol(const char *name) const;
};

}  // namespace zel
