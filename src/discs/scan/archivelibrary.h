#pragma once
// libarchive, loaded the first time an image or an archive is read rather than with the program: it and
// the compression and XML libraries it brings cost several milliseconds at every start, for a feature
// few starts use. Only the files of this folder that read images and archives include this header.

#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

namespace zel::discs {

// The functions used, by the name used here and the library's own.
#define ZEL_ARCHIVE_FUNCTIONS(X) \
    X(read_new, archive_read_new) \
    X(read_free, archive_read_free) \
    X(support_iso9660, archive_read_support_format_iso9660) \
    X(support_zip, archive_read_support_format_zip) \
    X(support_tar, archive_read_support_format_tar) \
    X(support_7zip, archive_read_support_format_7zip) \
    X(support_rar, archive_read_support_format_rar) \
    X(support_rar5, archive_read_support_format_rar5) \
    X(support_raw, archive_read_support_format_raw) \
    X(support_gzip, archive_read_support_filter_gzip) \
    X(support_bzip2, archive_read_support_filter_bzip2) \
    X(support_xz, archive_read_support_filter_xz) \
    X(set_read_callback, archive_read_set_read_callback) \
    X(set_seek_callback, archive_read_set_seek_callback) \
    X(set_skip_callback, archive_read_set_skip_callback) \
    X(set_callback_data, archive_read_set_callback_data) \
    X(open1, archive_read_open1) \
    X(open_filename, archive_read_open_filename) \
    X(next_header, archive_read_next_header) \
    X(read_data, archive_read_data) \
    X(data_skip, archive_read_data_skip) \
    X(error_string, archive_error_string) \
    X(error_number, archive_errno) \
    X(format, archive_format) \
    X(filter_code, archive_filter_code) \
    X(entry_pathname, archive_entry_pathname) \
    X(entry_pathname_utf8, archive_entry_pathname_utf8) \
    X(entry_filetype, archive_entry_filetype) \
    X(entry_hardlink, archive_entry_hardlink) \
    X(entry_size, archive_entry_size) \
    X(entry_size_is_set, archive_entry_size_is_set) \
    X(entry_is_encrypted, archive_entry_is_encrypted) \
    X(entry_symlink, archive_entry_symlink)

struct ArchiveLibrary {
#define ZEL_ARCHIVE_POINTER(member, symbol) decltype(&::symbol) member = nullptr;
    ZEL_ARCHIVE_FUNCTIONS(ZEL_ARCHIVE_POINTER)
#undef ZEL_ARCHIVE_POINTER
    QString failure;  // why it could not be loaded; empty when it was
};

// Loaded once, on the first call.
const ArchiveLibrary &archiveLibrary();

// One reader, freed on every way out; a is null when there was no memory for it.
struct ArchiveReader {
    explicit ArchiveReader(const ArchiveLibrary &library) : lib(library), a(library.read_new()) {}
    ~ArchiveReader()
    {
        if (a)
            lib.read_free(a);
    }
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;
    const ArchiveLibrary &lib;
    archive *a;
};

// Names read through libarchive come in the encoding of the locale that reads them (Joliet and 7z
// names are converted from UTF-16; Rock Ridge, tar and most zip names are kept as stored). They are
// read in a UTF-8 locale on this thread only, whatever the program's own, so the names are those the
// folder walk sees.
class Utf8Names {
public:
    Utf8Names()
    {
        m_utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (m_utf8)
            m_previous = ::uselocale(m_utf8);
    }
    ~Utf8Names()
    {
        if (m_utf8) {
            ::uselocale(m_previous);
            ::freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t m_utf8 = nullptr;
    locale_t m_previous = nullptr;
};

}  // namespace zel::discs
