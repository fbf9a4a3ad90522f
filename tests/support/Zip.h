#pragma once

// Zip archives built in memory for tests (libzip): ordinary entries, and the
// hostile kinds a server may send (symbolic links, lying sizes).

#include <QByteArray>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace kivaro::teste {

struct EntradaZip {
    QByteArray nome;
    QByteArray conteudo;
    bool link = false;  // a symbolic link whose target is `conteudo`
};

// A zip archive with the given entries, in order.
inline QByteArray zipar(const std::vector<EntradaZip>& entradas) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    zip_source_keep(fonte);
    for (const EntradaZip& e : entradas) {
        zip_source_t* dados = zip_source_buffer(z, e.conteudo.constData(), static_cast<zip_uint64_t>(e.conteudo.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.nome.constData(), dados, ZIP_FL_ENC_UTF_8);
        if (e.link && i >= 0)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    zip_close(z);
    QByteArray r;
    zip_stat_t st;
    zip_source_open(fonte);
    zip_source_stat(fonte, &st);
    r.resize(static_cast<qsizetype>(st.size));
    zip_source_read(fonte, r.data(), st.size);
    zip_source_close(fonte);
    zip_source_free(fonte);
    return r;
}

// The archive with every entry's uncompressed size, in the local headers and
// the central directory, replaced by `tamanho` (a lying declaration).
inline QByteArray declararTamanho(QByteArray zip, quint32 tamanho) {
    auto gravar = [&](qsizetype pos) {
        for (int k = 0; k < 4; ++k) zip[pos + k] = static_cast<char>((tamanho >> (8 * k)) & 0xFF);
    };
    for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4)) gravar(i + 22);
        else if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4)) gravar(i + 24);
    }
    return zip;
}

} // namespace kivaro::teste
