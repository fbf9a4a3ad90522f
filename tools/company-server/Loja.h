#pragma once

// The company server's file store: per environment, one folder per device
// code and subfolder holding the files waiting ("N") and taken ("S"), and one
// folder per CNPJ holding its pictures. Everything lives on disk, so a
// restarted server finds what it had.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace empresa {

struct ArquivoDispositivo {
    std::string subpasta;
    std::string nomearquivo;
    std::string conteudo;    // bytes
    std::string processado;  // "N" or "S"
};

struct Imagem {
    std::string cnpj;
    std::string nome;
    std::string conteudo;
};

// A name that may become one path component: not empty, no separator, no
// "..", no control character, not hidden.
bool nomeSeguro(const std::string& nome);

std::string base64(const std::string& bytes);
std::string deBase64(const std::string& texto);

class Loja {
public:
    // `ambiente`: "producao" or "teste".
    Loja(std::filesystem::path raiz, std::string ambiente);

    // Empty filters match everything.
    std::vector<ArquivoDispositivo> listar(const std::string& dispositivo, const std::string& subpasta,
                                           const std::string& nome, const std::string& processado) const;
    // Writes (or replaces) a file with its flag.
    void gravar(const std::string& dispositivo, const ArquivoDispositivo& a);
    // Sets the flag and, when `conteudo` is given, the content. False when missing.
    bool atualizar(const std::string& dispositivo, const std::string& subpasta, const std::string& nome,
                   const std::string& processado, const std::optional<std::string>& conteudo);
    int excluir(const std::string& dispositivo, const std::string& subpasta, const std::string& nome,
                const std::string& processado);

    std::vector<Imagem> listarImagens(const std::string& cnpj, const std::string& nome) const;
    void gravarImagem(const Imagem& i);
    int excluirImagens(const std::string& cnpj, const std::string& nome);

private:
    std::filesystem::path pastaDispositivo(const std::string& dispositivo) const;
    std::filesystem::path raiz_;
    mutable std::mutex mutex_;
};

// Thrown for a name or value the store refuses.
struct Recusa {
    std::string mensagem;
};

std::string lerArquivo(const std::filesystem::path& p);
void gravarArquivo(const std::filesystem::path& p, const std::string& bytes);

} // namespace empresa
