// Libraries loaded when first needed: the first name that loads, the reason when none does, symbols
// taken or missing.
#include "data/sharedlibrary.h"
#include "data/sqlitelibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using zel::SharedLibrary;

// Open tries the names in order and keeps the first that loads; when none loads, handle stays null
// and failure starts with the library's label and names the first name tried.
TEST(SharedLibrary, FirstLoadableNameOrTheFirstReason)
{
    SharedLibrary none = SharedLibrary::open({"libzelmora-inexistente.so.7", "libzelmora-inexistente.so"},
                                             QStringLiteral("X"));
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_TRUE(none.failure.startsWith(QStringLiteral("a biblioteca X não pôde ser carregada (")))
        << none.failure.toStdString();
    EXPECT_TRUE(none.failure.contains(QStringLiteral("libzelmora-inexistente.so.7"))) << none.failure.toStdString();
    size_t (*length)(const char *) = nullptr;
    // Taking a symbol from a library that never loaded returns false and leaves the load reason in
    // failure rather than replacing it.
    EXPECT_FALSE(none.take(length, "strlen"));
    EXPECT_TRUE(
        none.failure.startsWith(QStringLiteral("a biblioteca X não pôde ser carregada (")));  // the first reason stays

    // The first name fails but libc.so.6 loads, so failure stays empty.
    SharedLibrary c = SharedLibrary::open({"libzelmora-inexistente.so.7", "libc.so.6"}, QStringLiteral("C"));
    ASSERT_NE(c.handle, nullptr);
    EXPECT_TRUE(c.failure.isEmpty());
    ASSERT_TRUE(c.take(length, "strlen"));
    EXPECT_EQ(length("zelmora"), 7u);
    // The pointer starts non-null so the next checks show that a missing symbol makes take clear
    // it to null and set failure to the missing-functions sentence.
    void (*missing)() = reinterpret_cast<void (*)()>(&std::strlen);
    EXPECT_FALSE(c.take(missing, "zelmora_funcao_inexistente"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(c.failure, QStringLiteral("a biblioteca C instalada não tem as funções esperadas"));
}

// sqliteLibraryFailure gives an empty string when the engine loaded.
TEST(SharedLibrary, TheEngineLoads) { EXPECT_EQ(zel::sqliteLibraryFailure(), QString()); }
