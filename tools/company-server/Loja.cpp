/*
 * Keeps the company server's files on disk under raiz/ambiente: device files in
 * dispositivos/<device>/<subpasta>/<N or S>/<name> and pictures in catalogo/<cnpj>/<name>, with
 * base64 helpers for the JSON payloads. Every name that becomes a path component goes through
 * nomeSeguro first. Every write goes through gravarArquivo, which writes a hidden .tmp- file
 * beside the target and renames it over, so listings skip those files and never see half a file.
 * Each public Loja method holds the one mutex while it touches the disk; excluir and
 * excluirImagens list first, which locks on its own, and only then lock to remove.
 */
#include "Loja.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace empresa {

namespace {

// The standard base64 alphabet: a 6-bit value v maps to kAlfabeto[v], and deBase64 maps back by
// the character's offset in this string.
const char* const kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Throws Recusa naming what was refused and the name itself, e.g. Subpasta inválido: "a/b".
void exigirNome(const std::string& nome, const char* oQue) {
    if (!nomeSeguro(nome)) throw Recusa{std::string(oQue) + " inválido: \"" + nome + "\""};
}

// Any flag other than exactly "S" becomes "N", so an empty, lower-case or unknown flag stores the
// file as waiting.
std::string flag(const std::string& p) { return p == "S" ? "S" : "N"; }

} // namespace

// Allows at most 200 characters and refuses a leading dot, which also keeps user names from
// colliding with the store's own .tmp- files. It also refuses any ".." inside, both systems' path
// separators, ':' and bytes below 0x20.
bool nomeSeguro(const std::string& nome) {
    if (nome.empty() || nome.size() > 200 || nome.front() == '.' || nome == "..") return false;
    if (nome.find("..") != std::string::npos) return false;
    return std::none_of(nome.begin(), nome.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Encodes each 3 bytes as 4 characters and pads the last group: one left-over byte gives two
// characters and "==", two give three and "=". E.g. "Ma" (0x4D 0x61) becomes 0x4D6100, split into
// 19, 22, 4, giving "TWE=".
std::string base64(const std::string& b) {
    std::string r;
    r.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    // i + 2 < size keeps whole triples only; what is left (0, 1 or 2 bytes) goes to the padding
    // branches below.
    for (; i + 2 < b.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8) |
                           static_cast<unsigned char>(b[i + 2]);
        r += kAlfabeto[(v >> 18) & 63];
        r += kAlfabeto[(v >> 12) & 63];
        r += kAlfabeto[(v >> 6) & 63];
        r += kAlfabeto[v & 63];
    }
    if (b.size() - i == 1) {
        const unsigned v = static_cast<unsigned char>(b[i]) << 16;
        r += kAlfabeto[(v >> 18) & 63];
        r += kAlfabeto[(v >> 12) & 63];
        r += "==";
    } else if (b.size() - i == 2) {
        const unsigned v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8);
        r += kAlfabeto[(v >> 18) & 63];
        r += kAlfabeto[(v >> 12) & 63];
        r += kAlfabeto[(v >> 6) & 63];
        r += '=';
    }
    return r;
}

// Decodes leniently: characters outside the alphabet, such as line breaks, are skipped, and the
// first '=' ends the input. Each character adds 6 bits to acc, and whenever 8 are pending the top
// 8 are emitted. E.g. "TQ==" gives 19 then 16, so acc is 1232 with 12 bits, and 1232 >> 4 = 77,
// the byte 'M'; fewer than 8 left-over bits are dropped.
std::string deBase64(const std::string& t) {
    std::string r;
    unsigned acc = 0;
    int bits = 0;
    for (char c : t) {
        if (c == '=') break;
        // strchr would match the string's terminating NUL for c == 0, so a NUL byte is skipped
        // explicitly.
        const char* p = c ? std::strchr(kAlfabeto, c) : nullptr;
        if (!p) continue;
        acc = (acc << 6) | static_cast<unsigned>(p - kAlfabeto);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return r;
}

// Reads the whole file as bytes in binary mode, so line endings come back exactly as stored.
std::string lerArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Creates the parent folders, writes the bytes to .tmp-<name> in the same folder and renames it
// over the target, so a reader sees either the old file or the whole new one. The inner scope
// closes the stream before the rename, and a failed write throws Recusa before the target is
// touched.
void gravarArquivo(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    const fs::path tmp = p.parent_path() / (".tmp-" + p.filename().string());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw Recusa{"Falha ao gravar " + p.filename().string()};
    }
    fs::rename(tmp, p);
}

// Each environment gets its own tree, so producao and teste never see each other's files.
Loja::Loja(fs::path raiz, std::string ambiente) : raiz_(std::move(raiz) / ambiente) {}

// Validates the device code before building the path, so every method that goes through here
// refuses unsafe device names with Recusa.
fs::path Loja::pastaDispositivo(const std::string& dispositivo) const {
    exigirNome(dispositivo, "Dispositivo");
    return raiz_ / "dispositivos" / dispositivo;
}

// Returns subfolders in name order and, within each, the files of both flags merged and sorted by
// name. processado filters by flag: "N" or "S" match their folder, while any other non-empty value
// matches neither. Every matched file's content is read in full.
std::vector<ArquivoDispositivo> Loja::listar(const std::string& dispositivo, const std::string& subpasta,
                                             const std::string& nome, const std::string& processado) const {
    std::lock_guard trava(mutex_);
    std::vector<ArquivoDispositivo> r;
    const fs::path base = pastaDispositivo(dispositivo);
    // A device with nothing published yet has no folder and yields an empty list rather than an
    // error.
    if (!fs::is_directory(base)) return r;
    std::vector<fs::path> subpastas;
    for (const auto& e : fs::directory_iterator(base))
        if (e.is_directory() && (subpasta.empty() || e.path().filename() == subpasta)) subpastas.push_back(e.path());
    std::sort(subpastas.begin(), subpastas.end());
    for (const auto& sp : subpastas) {
        std::vector<ArquivoDispositivo> daPasta;
        for (const char* f : {"N", "S"}) {
            if (!processado.empty() && processado != f) continue;
            const fs::path pasta = sp / f;
            if (!fs::is_directory(pasta)) continue;
            for (const auto& e : fs::directory_iterator(pasta)) {
                const std::string n = e.path().filename().string();
                // Skips half-written .tmp- files from gravarArquivo and anything that is not a
                // plain file.
                if (!e.is_regular_file() || n.rfind(".tmp-", 0) == 0) continue;
                if (!nome.empty() && n != nome) continue;
                daPasta.push_back({sp.filename().string(), n, lerArquivo(e.path()), f});
            }
        }
        std::sort(daPasta.begin(), daPasta.end(),
                  [](const auto& a, const auto& b) { return a.nomearquivo < b.nomearquivo; });
        r.insert(r.end(), daPasta.begin(), daPasta.end());
    }
    return r;
}

// Names are checked before locking. The file is written under its flag and then removed from the
// other flag folder, so a name lives under one flag only.
void Loja::gravar(const std::string& dispositivo, const ArquivoDispositivo& a) {
    exigirNome(a.subpasta, "Subpasta");
    exigirNome(a.nomearquivo, "Nome de arquivo");
    std::lock_guard trava(mutex_);
    const fs::path sp = pastaDispositivo(dispositivo) / a.subpasta;
    const std::string f = flag(a.processado);
    gravarArquivo(sp / f / a.nomearquivo, a.conteudo);
    fs::remove(sp / (f == "S" ? "N" : "S") / a.nomearquivo);
}

// Finds the file under either flag; S is checked last, so it wins when both folders hold the name.
// An empty processado keeps the current flag. With content, the new bytes are written at the
// destination and the old copy is removed when the flag changes; without content, the file is only
// moved, or left alone when the flag stays.
bool Loja::atualizar(const std::string& dispositivo, const std::string& subpasta, const std::string& nome,
                     const std::string& processado, const std::optional<std::string>& conteudo) {
    exigirNome(subpasta, "Subpasta");
    exigirNome(nome, "Nome de arquivo");
    std::lock_guard trava(mutex_);
    const fs::path sp = pastaDispositivo(dispositivo) / subpasta;
    fs::path atual;
    for (const char* f : {"N", "S"})
        if (fs::is_regular_file(sp / f / nome)) atual = sp / f / nome;
    if (atual.empty()) return false;
    const std::string novaFlag = processado.empty() ? atual.parent_path().filename().string() : flag(processado);
    const fs::path destino = sp / novaFlag / nome;
    if (conteudo) {
        gravarArquivo(destino, *conteudo);
        if (atual != destino) fs::remove(atual);
    } else if (atual != destino) {
        // The target flag folder may not exist yet, and rename does not create folders.
        fs::create_directories(destino.parent_path());
        fs::rename(atual, destino);
    }
    return true;
}

// listar takes and releases the mutex itself, so the lock here is taken only after it returns;
// holding this non-recursive mutex across that call would deadlock. Each listed file is removed
// from its flag folder, and only removals that happened are counted.
int Loja::excluir(const std::string& dispositivo, const std::string& subpasta, const std::string& nome,
                  const std::string& processado) {
    const auto alvo = listar(dispositivo, subpasta, nome, processado);
    std::lock_guard trava(mutex_);
    int n = 0;
    for (const auto& a : alvo)
        if (fs::remove(pastaDispositivo(dispositivo) / a.subpasta / a.processado / a.nomearquivo)) ++n;
    return n;
}

// Lists one CNPJ's pictures in name order, optionally only the one called nome; a missing folder
// gives an empty list.
std::vector<Imagem> Loja::listarImagens(const std::string& cnpj, const std::string& nome) const {
    exigirNome(cnpj, "CNPJ");
    std::lock_guard trava(mutex_);
    std::vector<Imagem> r;
    const fs::path pasta = raiz_ / "catalogo" / cnpj;
    if (!fs::is_directory(pasta)) return r;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string n = e.path().filename().string();
        if (!e.is_regular_file() || n.rfind(".tmp-", 0) == 0) continue;
        if (!nome.empty() && n != nome) continue;
        r.push_back({cnpj, n, lerArquivo(e.path())});
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    return r;
}

// Replaces any picture of the same name.
void Loja::gravarImagem(const Imagem& i) {
    exigirNome(i.cnpj, "CNPJ");
    exigirNome(i.nome, "Nome da imagem");
    std::lock_guard trava(mutex_);
    gravarArquivo(raiz_ / "catalogo" / i.cnpj / i.nome, i.conteudo);
}

// Lists before locking, for the same reason as excluir.
int Loja::excluirImagens(const std::string& cnpj, const std::string& nome) {
    const auto alvo = listarImagens(cnpj, nome);
    std::lock_guard trava(mutex_);
    int n = 0;
    for (const auto& i : alvo)
        if (fs::remove(raiz_ / "catalogo" / cnpj / i.nome)) ++n;
    return n;
}

} // namespace empresa
