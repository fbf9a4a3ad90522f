// Writes a sample company as the download files the company's server hands to
// a device: SIS0001, SIS0054, CAD0038, CAD0006, CAD0030, CAD0011, CAD0028,
// CAD0124, CAD0125 (as .XML, and as .ZIP with --zip) plus notice files.
//
//   kivaro-data-generator --saida DIR [--preset demo|grande] [--zip] [--semente N] [--imagens N]
//
// --imagens N also writes the pictures of the first N products (each colour)
// into DIR/imagens, for the company's picture catalogue; the settings file
// then carries the catalogue key (the company's CNPJ).
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Defined in Imagens.cpp; kCores fits its pair-array parameter directly.
int gerarImagensDemo(const std::string& pasta, int produtos, const char* const (*cores)[2], int nCores, int argc, char** argv);

namespace {

// Counts for one company size. cores and tamanhos take the first entries of kCores (8) and
// kTamanhos (6), so they must stay between 1 and those sizes, since barras reads index cores-1 and
// tamanhos-1; prazos must be above 0 because customers use i % prazos.
struct Preset {
    int clientes, produtos, cores, tamanhos, tabelas, prazos, pedidos;
};

// One engine for every random value, seeded once in main; gerar draws in a fixed order, so the
// same seed and preset give the same files with the same standard library.
std::mt19937_64 rng;
// Both bounds are inclusive; a new distribution is built for each call.
int sorteio(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
// Returns a uniformly chosen element of a fixed-size array, with N deduced from the array type.
template <class T, size_t N>
const T& um(const T (&v)[N]) { return v[static_cast<size_t>(sorteio(0, static_cast<int>(N) - 1))]; }

const char* const kNomes[] = {"Ana", "Bruno", "Carla", "Daniel", "Eduarda", "Felipe", "Gabriela", "Henrique", "Isabela",
                              "João", "Larissa", "Marcos", "Natália", "Otávio", "Patrícia", "Rafael", "Sabrina", "Tiago",
                              "Vanessa", "Wagner", "Conceição", "Sebastião", "Luzia", "Antônio", "Fátima"};
const char* const kSobrenomes[] = {"Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira",
                                   "Lima", "Gomes", "Costa", "Ribeiro", "Martins", "Carvalho", "Araújo", "Melo",
                                   "Barbosa", "Rocha", "Dias", "Nascimento", "Magalhães", "Guimarães"};
const char* const kRamos[] = {"Modas", "Confecções", "Boutique", "Magazine", "Calçados", "Armarinho", "Bazar", "Malhas"};
const char* const kRuas[] = {"Rua das Flores", "Avenida Brasil", "Rua XV de Novembro", "Rua São João", "Avenida Paulista",
                             "Rua Sete de Setembro", "Rua Tiradentes", "Avenida Beira-Mar", "Rua Dom Pedro II"};
const char* const kBairros[] = {"Centro", "Jardim América", "Vila Nova", "Boa Vista", "Santa Mônica", "Trindade", "Batel"};
struct Cidade {
    const char* codigo;
    const char* nome;
    const char* uf;
    const char* nomeuf;
    const char* ddd;
    const char* cep;
};
const Cidade kCidades[] = {
    {"4205407", "Florianópolis", "SC", "Santa Catarina", "48", "88010000"},
    {"4209102", "Joinville", "SC", "Santa Catarina", "47", "89201000"},
    {"4202404", "Blumenau", "SC", "Santa Catarina", "47", "89010000"},
    {"4106902", "Curitiba", "PR", "Paraná", "41", "80010000"},
    {"4113700", "Londrina", "PR", "Paraná", "43", "86010000"},
    {"4314902", "Porto Alegre", "RS", "Rio Grande do Sul", "51", "90010000"},
    {"4305108", "Caxias do Sul", "RS", "Rio Grande do Sul", "54", "95010000"},
    {"3550308", "São Paulo", "SP", "São Paulo", "11", "01001000"},
    {"3509502", "Campinas", "SP", "São Paulo", "19", "13010000"},
    {"3304557", "Rio de Janeiro", "RJ", "Rio de Janeiro", "21", "20010000"},
    {"3106200", "Belo Horizonte", "MG", "Minas Gerais", "31", "30110000"},
    {"5300108", "Brasília", "DF", "Distrito Federal", "61", "70040000"},
};
const char* const kCores[][2] = {{"01", "Branco"}, {"02", "Preto"}, {"03", "Azul Marinho"}, {"04", "Vermelho"},
                                 {"05", "Verde Musgo"}, {"06", "Rosa Chá"}, {"07", "Cinza Mescla"}, {"08", "Amarelo Ouro"}};
const char* const kTamanhos[] = {"PP", "P", "M", "G", "GG", "XG"};
const char* const kPecas[] = {"Camiseta", "Blusa", "Vestido", "Calça", "Bermuda", "Saia", "Jaqueta", "Moletom", "Camisa",
                              "Regata"};
const char* const kDetalhes[] = {"Básica", "Gola V", "Listrada", "Estampada", "Slim", "Manga Longa", "Canelada", "Jeans"};

// Escapes only &, < and >, which is enough for element text since no attributes are written; other
// bytes, UTF-8 included, pass through unchanged.
std::string esc(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// Output of one file, written in large blocks.
struct Arquivo {
    // Holds the text not yet written. It is flushed only from fecha, so 1 MiB is a soft limit that
    // a long run of campo calls can pass.
    std::string texto;
    std::ofstream f;
    // Opened in binary so newlines are not translated, and truncated; the XML declaration goes
    // first, so no element may be written before construction.
    explicit Arquivo(const fs::path& p) : f(p, std::ios::binary) {
        texto.reserve(1 << 20);
        texto += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    }
    // Writes <nome>value</nome> with no whitespace between elements; an empty value gives an empty
    // element such as <obs></obs>.
    void campo(const char* nome, const std::string& v) { texto += std::string("<") + nome + ">" + esc(v) + "</" + nome + ">"; }
    void abre(const char* n) { texto += std::string("<") + n + ">"; }
    void fecha(const char* n) {
        texto += std::string("</") + n + ">";
        // The size check sits only on closing tags, keeping it off the frequent campo calls; the
        // blocks are simply appended, so where the text is cut does not matter.
        if (texto.size() > (1 << 20)) descarregar();
    }
    void descarregar() {
        f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        texto.clear();
    }
    // Writes the remainder, so each file is complete once its scope block in gerar ends; zipar
    // runs only after gerar has returned.
    ~Arquivo() { descarregar(); }
};

// n random decimal digits; leading zeros are allowed.
std::string digitos(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + sorteio(0, 9));
    return s;
}

// Modulo-11 check digit: weighted sum of the digits, then 0 when the remainder is below 2,
// otherwise 11 minus it. A sum of 100 leaves 1 and gives 0; a sum of 105 leaves 6 and gives 5.
// pesos must be at least as long as base.
int dv(const std::string& base, const std::vector<int>& pesos) {
    int soma = 0;
    for (size_t i = 0; i < base.size(); ++i) soma += (base[i] - '0') * pesos[i];
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Nine random digits followed by two check digits; the second is computed over ten digits, the
// first check digit included, which is why the weights start at 11.
std::string cpf() {
    std::string b = digitos(9);
    b += static_cast<char>('0' + dv(b, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    b += static_cast<char>('0' + dv(b, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return b;
}

// Eight random digits, the branch "0001", then two check digits, giving 14 digits with no
// punctuation.
std::string cnpj() {
    std::string b = digitos(8) + "0001";
    b += static_cast<char>('0' + dv(b, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    b += static_cast<char>('0' + dv(b, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return b;
}

// Days stop at 28, so every month is valid without a calendar.
std::string data(int anoMin, int anoMax) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", sorteio(anoMin, anoMax), sorteio(1, 12), sorteio(1, 28));
    return buf;
}

// Draws a whole number of cents and formats it with a dot: 2990 gives "29.90".
std::string dinheiro(int centavosMin, int centavosMax) {
    const int c = sorteio(centavosMin, centavosMax);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", c / 100, c % 100);
    return buf;
}

// The key of the sample company's picture catalogue.
const char* const kCnpjCatalogo = "12345678000195";
// Set by main before gerar runs; only SIS0054 reads it.
bool comImagens = false;

// Writes the files one after another, each in its own scope block so the Arquivo flushes and
// closes before the next one opens. The random draws are used up in this order, so moving a block
// changes every later value for a given seed.
void gerar(const fs::path& dir, const Preset& p) {
    {
        Arquivo a(dir / "SIS0001.XML");
        a.abre("sis0001s");
        a.abre("sis0001");
        a.campo("nome", "Representante Demonstração");
        a.campo("codrepres", "7");
        a.campo("repres", "DEMO");
        a.campo("descmax", "10");
        a.campo("razaosocialempresa", "Quorvel Confecções Ltda");
        a.campo("nomefantasiaempresa", "Quorvel Confecções");
        a.campo("alterarvlrunit", "N");
        a.campo("alteraformapgto", "S");
        // Matches the orders written to CAD0125, whose codes run from 1 to pedidos.
        a.campo("ultimopedido", std::to_string(p.pedidos));
        a.fecha("sis0001");
        a.fecha("sis0001s");
    }
    {
        Arquivo a(dir / "SIS0054.XML");
        a.abre("sis0054s");
        a.abre("sis0054");
        // Structured bindings over an initializer list of pairs of C strings.
        for (auto [n, v] : {std::pair{"casasdecvalor", "2"}, {"casasdecqtde", "0"}, {"usacor", "S"}, {"usatamanho", "S"},
                            {"dadosbancarios", "Banco do Brasil ag. 1234-5 c/c 67890-1"}, {"referenciacli", "S"},
                            {"devolveritem", "N"}, {"numtalaoped", "N"}, {"exibedescontoitem", "S"}, {"tabprecoitem", "N"},
                            {"descrvenda", "N"}, {"casasdecvlrunit", "2"}, {"arredondafinanceiro", "S"}, {"estoque", "S"},
                            {"precodiftam", "S"}, {"precodifcor", "S"}})
            a.campo(n, v);
        // The catalogue key is written only when pictures were requested.
        if (comImagens) a.campo("urlsincimagem", kCnpjCatalogo);
        a.fecha("sis0054");
        a.fecha("sis0054s");
    }
    {
        Arquivo a(dir / "CAD0038.XML");
        a.abre("cad0038");
        // The six names repeat when prazos is above 6.
        const char* nomes[] = {"À vista", "30 dias", "30/60 dias", "30/60/90 dias", "28/56/84 dias", "Entrada + 30"};
        for (int i = 1; i <= p.prazos; ++i) {
            a.abre("mestre");
            a.campo("codigo", std::to_string(i));
            a.campo("nome", nomes[(i - 1) % 6]);
            a.campo("tipo", "P");
            a.campo("dia", "0");
            a.campo("ativo", "S");
            // Only the first term allows a discount.
            a.campo("descmax", i == 1 ? "5" : "0");
            a.abre("itens");
            // With k = (i - 1) % 6: k = 0 gives 1 instalment, k = 1 to 3 gives k, and k = 4 or 5
            // gives 3. For example "30/60/90 dias" (k = 3) gets 30, 60 and 90 days; term 1 writes
            // a single 0.
            const int parcelas = (i - 1) % 6 == 0 ? 1 : ((i - 1) % 6 < 4 ? (i - 1) % 6 : 3);
            for (int k = 1; k <= parcelas; ++k) a.campo("parcela", std::to_string(i == 1 ? 0 : 30 * k));
            a.fecha("itens");
            a.fecha("mestre");
        }
        a.fecha("cad0038");
    }
    {
        Arquivo a(dir / "CAD0006.XML");
        a.abre("cad0006");
        // All twelve cities are written for every preset; customers draw from the same table, so
        // each codcidade they carry appears here.
        for (const Cidade& c : kCidades) {
            a.abre("cidade");
            a.campo("codigo", c.codigo);
            a.campo("nome", c.nome);
            a.campo("uf", c.uf);
            a.campo("nomeuf", c.nomeuf);
            a.campo("cep", c.cep);
            a.fecha("cidade");
        }
        a.fecha("cad0006");
    }
    {
        Arquivo a(dir / "CAD0030.XML");
        a.abre("cad0030");
        for (int i = 1; i <= p.produtos; ++i) {
            a.abre("produtos");
            // Only the name is random; codigo and produto come from i, so CAD0028 and the picture
            // files can rebuild them with nothing stored.
            const std::string nome = std::string(um(kPecas)) + " " + um(kDetalhes);
            a.campo("codigo", std::to_string(1000 + i));
            a.campo("nome", nome);
            a.campo("complemento", "Coleção " + std::to_string(2024 + i % 2));
            a.campo("produto", "REF" + std::to_string(1000 + i));
            a.campo("obs", "");
            a.campo("pcovenda", dinheiro(2990, 29990));
            a.campo("desconto", "0");
            a.campo("estoque", std::to_string(sorteio(0, 500)));
            a.campo("unidade", "PC");
            a.campo("unidadenome", "Peça");
            // Both code and name follow i % 4, so each code keeps one name: 1 is Verão 2024, 2 is
            // Verão 2025, 3 is Inverno 2024 and 4 is Inverno 2025 (i = 5 gives code 2, "Verão
            // 2025").
            a.campo("codcolecao", std::to_string(1 + i % 4));
            a.campo("colecaonome", (i % 4 < 2 ? "Verão " : "Inverno ") + std::to_string(2024 + i % 2));
            a.campo("colecaoativo", "S");
            a.abre("itens");
            a.abre("cores");
            // Every product lists the same first p.cores colours and, below, the same first
            // p.tamanhos sizes.
            for (int c = 0; c < p.cores; ++c) {
                a.abre("cor");
                a.campo("codcor", kCores[c][0]);
                a.campo("cornome", kCores[c][1]);
                a.campo("ativo", "S");
                a.fecha("cor");
            }
            a.fecha("cores");
            a.abre("tamanhos");
            for (int t = 0; t < p.tamanhos; ++t) {
                a.abre("tamanho");
                a.campo("codtamanho", kTamanhos[t]);
                a.campo("ativo", "S");
                a.fecha("tamanho");
            }
            a.fecha("tamanhos");
            // Some colour/size combinations suspended.
            a.abre("barras");
            // Every third product marks one combination inactive: the last size listed with the
            // last colour listed.
            if (i % 3 == 0) {
                a.abre("barra");
                a.campo("codtamanho", kTamanhos[p.tamanhos - 1]);
                a.campo("codcor", kCores[p.cores - 1][0]);
                a.campo("ativo", "N");
                a.fecha("barra");
            }
            a.fecha("barras");
            a.fecha("itens");
            a.fecha("produtos");
        }
        a.fecha("cad0030");
    }
    {
        Arquivo a(dir / "CAD0011.XML");
        a.abre("cad0011");
        int receber = 1;
        for (int i = 1; i <= p.clientes; ++i) {
            // Two customers in three are companies; every third one is a person.
            const bool juridica = i % 3 != 0;
            const Cidade& cid = um(kCidades);
            // The surname is drawn once so the company name and the fantasy name share it, while
            // each of those two lines draws its own trade word, so they can differ.
            const std::string sobrenome = um(kSobrenomes);
            const std::string pessoa = std::string(um(kNomes)) + " " + sobrenome;
            a.abre("cliente");
            a.campo("codigo", std::to_string(i));
            // Only the chosen branch of the conditional runs, so persons use fewer random draws
            // than companies.
            a.campo("nome", juridica ? std::string(um(kRamos)) + " " + sobrenome + " & Filhos Ltda" : pessoa);
            a.campo("nomefantasia", juridica ? std::string(um(kRamos)) + " " + sobrenome : pessoa);
            a.campo("dtnascfund", data(1960, 2015));
            a.campo("cnpjcpf", juridica ? cnpj() : cpf());
            a.campo("rgie", digitos(juridica ? 9 : 7));
            a.campo("tipopessoa", juridica ? "J" : "F");
            a.campo("email", "contato" + std::to_string(i) + "@exemplo.com.br");
            a.campo("pginternet", "");
            a.campo("libcredito", "S");
            a.campo("limitecredito", dinheiro(100000, 5000000));
            a.campo("represcli", "7");
            // Gives a term between 1 and prazos: with 4 terms, customer 4 gets term 1 and customer
            // 5 gets term 2.
            a.campo("codprazo", std::to_string(1 + i % p.prazos));
            a.campo("obs", i % 10 == 0 ? "Entregar somente pela manhã" : "");
            a.campo("bloqueado", i % 50 == 0 ? "S" : "N");
            a.abre("itens");
            // Odd-numbered customers get two phones. The first is type C with a leading 9 and five
            // digits before the dash; the second is type F with four.
            for (int t = 0; t < 1 + i % 2; ++t) {
                a.abre("telefones");
                a.campo("tipo", t == 0 ? "C" : "F");
                a.campo("ddd", cid.ddd);
                a.campo("telefone", (t == 0 ? "9" + digitos(4) : digitos(4)) + "-" + digitos(4));
                a.fecha("telefones");
            }
            a.abre("enderecos");
            a.campo("tipo", "E");
            a.campo("endereco", um(kRuas));
            a.campo("numero", std::to_string(sorteio(1, 3000)));
            a.campo("cep", cid.cep);
            a.campo("codcidade", cid.codigo);
            a.campo("uf", cid.uf);
            a.campo("ufnome", cid.nomeuf);
            a.campo("nomecidade", cid.nome);
            a.campo("bairro", um(kBairros));
            a.campo("complemento", i % 4 == 0 ? "Sala " + std::to_string(sorteio(1, 30)) : "");
            a.fecha("enderecos");
            // Gives 0, 1 or 2 receivables per customer. receber grows once per customer, not per
            // receivable, so it always equals i, and a customer's entries share one codigo and
            // differ by parcela, for example "4/1" and "4/2".
            for (int r = 0; r < i % 3; ++r) {
                a.abre("receber");
                a.campo("codigo", std::to_string(receber));
                a.campo("parcela", std::to_string(r + 1));
                a.campo("duplicata", std::to_string(receber) + "/" + std::to_string(r + 1));
                a.campo("dtemissao", data(2024, 2024));
                a.campo("dtvencimento", data(2025, 2025));
                a.campo("vlrreceber", dinheiro(5000, 500000));
                a.fecha("receber");
            }
            ++receber;
            a.fecha("itens");
            a.fecha("cliente");
        }
        a.fecha("cad0011");
    }
    {
        Arquivo a(dir / "CAD0028.XML");
        a.abre("cad0028");
        const char* nomes[] = {"Tabela Varejo", "Tabela Atacado", "Tabela Promocional", "Tabela Exportação"};
        for (int t = 0; t < p.tabelas; ++t) {
            a.abre("mestre");
            a.campo("codigo", "T" + std::to_string(t + 1));
            a.campo("nome", nomes[t % 4]);
            // The first table has factor 1 and every other table 0.9.
            a.campo("fator", t == 0 ? "1" : "0.9");
            a.campo("ativo", "S");
            a.abre("itens");
            // Per product: one price per colour and one per size.
            for (int i = 1; i <= p.produtos; ++i) {
                // The sequence restarts at 1 for each product: colour rows come first, then size
                // rows, giving p.cores + p.tamanhos rows per product.
                int seq = 1;
                for (int c = 0; c < p.cores; ++c) {
                    a.abre("item");
                    a.campo("codproduto", std::to_string(1000 + i));
                    a.campo("codcor", kCores[c][0]);
                    // A colour row leaves the size empty; the size rows below leave the colour
                    // empty.
                    a.campo("codtamanho", "");
                    a.campo("preco", dinheiro(2990, 29990));
                    a.campo("codseq", std::to_string(seq++));
                    a.fecha("item");
                }
                for (int s = 0; s < p.tamanhos; ++s) {
                    a.abre("item");
                    a.campo("codproduto", std::to_string(1000 + i));
                    a.campo("codcor", "");
                    a.campo("codtamanho", kTamanhos[s]);
                    a.campo("preco", dinheiro(2990, 29990));
                    a.campo("codseq", std::to_string(seq++));
                    a.fecha("item");
                }
            }
            a.fecha("itens");
            a.fecha("mestre");
        }
        a.fecha("cad0028");
    }
    {
        Arquivo a(dir / "CAD0124.XML");
        a.abre("cad0124");
        const char* st[] = {"Recebido", "Em análise", "Em separação", "Faturado", "Faturado parcial", "Cancelado"};
        // Six fixed statuses with codes 1 to 6, the range CAD0125 draws codstatus from.
        for (int i = 0; i < 6; ++i) {
            a.abre("statu");
            a.campo("codigo", std::to_string(i + 1));
            a.campo("nome", st[i]);
            a.fecha("statu");
        }
        a.fecha("cad0124");
    }
    {
        Arquivo a(dir / "CAD0125.XML");
        a.abre("cad0125");
        for (int i = 1; i <= p.pedidos; ++i) {
            a.abre("pedido");
            a.campo("codigo", std::to_string(i));
            a.campo("data", data(2024, 2025));
            // Code 5 is "Faturado parcial", the only status that fills codpedparcial, here with
            // the order's own code; codes 4 to 6 get an invoiced value.
            const int st = sorteio(1, 6);
            a.campo("codstatus", std::to_string(st));
            a.campo("codpedparcial", st == 5 ? std::to_string(i) : "");
            a.campo("vlrfaturado", st >= 4 ? dinheiro(10000, 900000) : "");
            a.fecha("pedido");
        }
        a.fecha("cad0125");
    }
    // Notices are written as MSG1.xml to MSG3.xml with a lowercase extension, and main does not
    // zip them.
    const char* avisos[][2] = {{"1", "Bem-vindo! Novos preços da coleção de verão já estão disponíveis."},
                               {"2", "Lembrete: SINCRONIZAR os dados antes de visitar os clientes."},
                               {"3", "Pedido 12 recusado: favor REENVIAR com a forma de pagamento correta."}};
    for (auto& av : avisos) {
        Arquivo a(dir / (std::string("MSG") + av[0] + ".xml"));
        a.abre("MENSAGEM");
        a.campo("CODIGO", av[0]);
        // The day comes from appending the single-digit code to a fixed prefix, so codes 1 to 3
        // give days 11 to 13.
        a.campo("DATA", "2025-01-1" + std::string(av[0]));
        a.campo("MSG", av[1]);
        a.fecha("MENSAGEM");
    }
}

// Creates a ZIP next to the XML with the same stem, replacing any existing one because of
// ZIP_TRUNCATE, and holding one entry. The XML stays on disk; libzip reads it when zip_close
// writes the archive. Any failure throws.
void zipar(const fs::path& xml) {
    fs::path zipPath = xml;
    zipPath.replace_extension(".ZIP");
    int erro = 0;
    zip_t* z = zip_open(zipPath.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) throw std::runtime_error("não foi possível criar " + zipPath.string());
    zip_source_t* s = zip_source_file(z, xml.string().c_str(), 0, -1);
    // The entry gets the bare file name, with no directory.
    if (!s || zip_file_add(z, xml.filename().string().c_str(), s, ZIP_FL_ENC_UTF_8) < 0 || zip_close(z) < 0)
        throw std::runtime_error("não foi possível compactar " + xml.string());
}

} // namespace

// Parses the options, seeds the engine, writes the files, zips them if asked, then draws the
// pictures if asked. It returns 0 on success, 2 on bad usage and 1 on a file error, or the picture
// step's result.
int main(int argc, char** argv) {
    std::string saida, preset = "demo";
    bool zip = false;
    unsigned long long semente = 20240601;
    int imagens = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails its test and falls through to the
        // unknown-option branch, which exits with 2.
        if (a == "--saida" && i + 1 < argc) saida = argv[++i];
        else if (a == "--preset" && i + 1 < argc) preset = argv[++i];
        else if (a == "--semente" && i + 1 < argc) semente = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--zip") zip = true;
        else if (a == "--imagens" && i + 1 < argc) imagens = std::atoi(argv[++i]);
        else if (a == "--help" || a == "-h") {
            std::printf("Uso: kivaro-data-generator --saida DIR [--preset demo|grande] [--zip] [--semente N] [--imagens N]\n");
            return 0;
        } else {
            std::fprintf(stderr, "kivaro-data-generator: opção desconhecida ou incompleta: %s\n", a.c_str());
            std::fprintf(stderr, "Uso: kivaro-data-generator --saida DIR [--preset demo|grande] [--zip] [--semente N] [--imagens N]\n");
            return 2;
        }
    }
    // --saida is required, and only the two known presets are accepted.
    if (saida.empty() || (preset != "demo" && preset != "grande")) {
        std::fprintf(stderr, "Uso: kivaro-data-generator --saida DIR [--preset demo|grande] [--zip] [--semente N] [--imagens N]\n");
        return 2;
    }
    // Seeding before gerar is what makes a run repeatable.
    rng.seed(semente);
    // demo: a small company to try the program; grande: about 50,000 customers,
    // 20,000 products in 8 colours and 6 sizes, 4 price tables of 280,000 prices.
    const Preset p = preset == "demo" ? Preset{40, 30, 4, 4, 2, 4, 25} : Preset{50000, 20000, 8, 6, 4, 6, 20000};
    // Must be set before gerar, which reads it while writing SIS0054.
    comImagens = imagens > 0;
    try {
        fs::create_directories(saida);
        gerar(saida, p);
        // Only the nine data files are zipped; the notice files stay plain.
        if (zip)
            for (const char* n : {"SIS0001", "SIS0054", "CAD0038", "CAD0006", "CAD0030", "CAD0011", "CAD0028", "CAD0124",
                                  "CAD0125"})
                zipar(fs::path(saida) / (std::string(n) + ".XML"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Empresa '%s' gravada em %s\n", preset.c_str(), saida.c_str());
    // Pictures come last, after the data are written. The count is capped at the product count, so
    // every picture's reference exists in CAD0030, and only the first p.cores colours are drawn,
    // matching the colours the products list.
    if (comImagens)
        return gerarImagensDemo((fs::path(saida) / "imagens").string(), std::min(imagens, p.produtos), kCores, p.cores, argc,
                                argv);
    return 0;
}
