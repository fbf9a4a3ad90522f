// The demo company server: the company's side of the REST service
// ("vendasdispositivo/", "catalogoimagens/", "utils/") on loopback, with an
// administration command line and fault modes for the tests.

#include "Loja.h"
#include "ValoresImplantacao_gerado.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace empresa;

namespace {

// Printed for --help, ajuda and a missing command, and to stderr for an unknown command.
const char* const kUso = R"(Uso: kivaro-company-server <comando> [opções]

Comandos:
  servir            --pasta DIR [--porta N (a do endereço de implantação; 0 = qualquer)] [--arquivo-porta ARQ]
                    [--falha 500|lento|html|lixo|array|redirecionar|fechar] [--atraso-ms N]
                    [--redirecionamentos N] [--resposta-ok TEXTO] [--rotas-teste] [--registro]
                    [--usuario U] [--senha S] [--token T] [--recusar ARQ1,ARQ2...]
  publicar          --pasta DIR --dispositivo D [--subpasta UP] [--zip] ARQUIVO...
  aviso             --pasta DIR --dispositivo D --numero N --texto TEXTO [--data AAAA-MM-DD]
  publicar-imagem   --pasta DIR --cnpj CNPJ ARQUIVO...
  listar            --pasta DIR --dispositivo D [--subpasta S] [--processado S|N]
  buscar            --pasta DIR --dispositivo D --subpasta S --nome ARQ [--saida CAMINHO]
Todos aceitam [--ambiente producao|teste] (padrão: producao).
)";

// The parsed command line: option values by name, where a repeated option keeps its last value,
// and the remaining arguments in order in livres.
struct Opcoes {
    std::map<std::string, std::string> valores;
    std::vector<std::string> livres;
    std::string valor(const std::string& k, const std::string& padrao = "") const {
        auto it = valores.find(k);
        return it == valores.end() ? padrao : it->second;
    }
    bool tem(const std::string& k) const { return valores.count(k) > 0; }
};

// Every argument that starts with '-' must be a known option, or Recusa is thrown. An option
// listed in semValor, or a value option with nothing after it, is stored as "1". Any other option
// takes the next argument verbatim, even one starting with '-', so --pasta --zip sets --pasta to
// "--zip". Arguments without a dash, such as file paths, go to livres.
Opcoes lerOpcoes(int argc, char** argv, int inicio) {
    static const std::vector<std::string> semValor{"--zip", "--rotas-teste", "--registro"};
    static const std::vector<std::string> conhecidas{
        "--pasta", "--porta", "--arquivo-porta", "--falha", "--atraso-ms", "--redirecionamentos", "--resposta-ok", "--recusar",
        "--rotas-teste", "--registro", "--usuario", "--senha", "--token", "--dispositivo", "--subpasta", "--zip",
        "--numero", "--texto", "--data", "--cnpj", "--processado", "--nome", "--saida", "--ambiente"};
    Opcoes o;
    for (int i = inicio; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-", 0) == 0 && std::find(conhecidas.begin(), conhecidas.end(), a) == conhecidas.end())
            throw Recusa{"opção desconhecida: " + a + " (veja kivaro-company-server --help)"};
        if (a.rfind("--", 0) == 0) {
            if (std::find(semValor.begin(), semValor.end(), a) != semValor.end() || i + 1 >= argc)
                o.valores[a] = "1";
            else
                o.valores[a] = argv[++i];
        } else {
            o.livres.push_back(a);
        }
    }
    return o;
}

// An empty value counts as missing, so --pasta "" is refused just like an absent --pasta.
std::string exigir(const Opcoes& o, const std::string& k) {
    const std::string v = o.valor(k);
    if (v.empty()) throw Recusa{"falta a opção " + k};
    return v;
}

// ---- Answers ---------------------------------------------------------------------

const char* const kJson = "application/json; charset=utf-8";

// The word of a positive verdict ("OK"; tests ask for other letter cases).
std::string palavraOk = "OK";

// Dumps the JSON compactly without escaping non-ASCII. The replace handler turns invalid UTF-8 in
// strings, such as odd file names, into U+FFFD instead of throwing.
void responderJson(httplib::Response& res, const json& j, int status = 200) {
    res.status = status;
    res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

// Every verdict, positive or not, is a JSON object with resposta and mensagem, sent with HTTP 200.
void responderVeredito(httplib::Response& res, bool ok, const std::string& mensagem) {
    responderJson(res, json{{"resposta", ok ? palavraOk : "erro"}, {"mensagem", mensagem}});
}

// A missing or null member gives an empty string, and a non-string value gives its JSON text. E.g.
// a numeric 12 becomes "12", so callers can treat every field as a string.
std::string texto(const json& j, const char* membro) {
    if (!j.contains(membro) || j[membro].is_null()) return {};
    return j[membro].is_string() ? j[membro].get<std::string>() : j[membro].dump();
}

// The query or form parameter, or an empty string when it is absent.
std::string param(const httplib::Request& req, const char* nome) {
    return req.has_param(nome) ? req.get_param_value(nome) : std::string();
}

// ---- The server -------------------------------------------------------------------

struct Configuracao {
    fs::path pasta;
    // servir overwrites this from --porta or from the deployment address; 0 asks for any free
    // port.
    int porta = 8765;
    // When set, servir writes the bound port number to this path.
    std::string arquivoPorta;
    std::string falha;
    // Used only by the lento fault mode.
    int atrasoMs = 5000;
    // Used only by the redirecionar fault mode: the number of 302 hops before the real answer.
    int redirecionamentos = 3;
    bool rotasTeste = false;
    bool registro = false;
    // The credentials and token that every API request must carry; the defaults come from the
    // generated deployment header.
    std::string usuario = KIVARO_DEPLOY_WS_USUARIO;
    std::string senha = KIVARO_DEPLOY_WS_SENHA;
    std::string token = KIVARO_DEPLOY_WS_TOKEN;
    // File names whose upload the service refuses (a verdict "erro").
    std::vector<std::string> recusar;
};



// Requires an Authorization header with the Basic scheme, matched case-insensitively, followed by
// exactly base64(usuario:senha). E.g. user a and password b give "Basic YTpi". A header named
// token must also equal the configured token. Extra spaces after "Basic " make the comparison
// fail.
bool autorizado(const httplib::Request& req, const Configuracao& c) {
    const std::string esperado = base64(c.usuario + ":" + c.senha);
    const std::string auth = req.get_header_value("Authorization");
    if (auth.size() < 6 || strncasecmp(auth.c_str(), "Basic ", 6) != 0 || auth.substr(6) != esperado) return false;
    return req.get_header_value("token") == c.token;
}

// Applies the run's fault mode to an API request; true when it answered.
bool aplicarFalha(const httplib::Request& req, httplib::Response& res, const Configuracao& c) {
    if (c.falha == "500") {
        res.status = 500;
        res.set_content("Falha simulada do servidor da empresa", "text/plain; charset=utf-8");
        return true;
    }
    // Delays and then lets routing continue, so the real answer still arrives, only late.
    if (c.falha == "lento") {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.atrasoMs));
        return false;
    }
    // A 200 whose body is an HTML page instead of JSON.
    if (c.falha == "html") {
        res.status = 200;
        res.set_content("<html><head><title>Erro</title></head><body><h1>Servi\xc3\xa7o indispon\xc3\xadvel</h1>"
                        "<p>Tente mais tarde.</p></body></html>",
                        "text/html; charset=utf-8");
        return true;
    }
    // A 200 labelled as JSON whose body cannot be parsed.
    if (c.falha == "lixo") {
        res.status = 200;
        res.set_content("\x01\x02 isto n\xc3\xa3o \xc3\xa9 JSON {{[", kJson);
        return true;
    }
    // Valid JSON of the wrong shape.
    if (c.falha == "array") {
        res.status = 200;
        res.set_content("[]", kJson);
        return true;
    }
    // _salto counts the hops so far. Below redirecionamentos the request gets a 302; at the limit
    // the real route answers. With the default 3, requests carrying _salto 0, 1 and 2 are
    // redirected, and the one with _salto=3 is served.
    if (c.falha == "redirecionar") {
        const int salto = req.has_param("_salto") ? std::atoi(req.get_param_value("_salto").c_str()) : 0;
        if (salto >= c.redirecionamentos) return false;
        // A relative Location: the query on the same resource, one hop further.
        std::string q = "?";
        // Carries every other query parameter over, re-encoded, and replaces _salto with the next
        // count.
        for (const auto& [k, v] : req.params)
            if (k != "_salto") q += k + "=" + httplib::detail::encode_query_param(v) + "&";
        q += "_salto=" + std::to_string(salto + 1);
        res.status = 302;
        res.set_header("Location", q);
        return true;
    }
    if (c.falha == "fechar") {
        // Promises more than it sends and closes the connection.
        res.set_content_provider(4096, kJson, [](size_t, size_t, httplib::DataSink& sink) {
            // Writes one JSON fragment and returns false, which ends the response there, so the
            // client gets far fewer bytes than the 4096 announced.
            const std::string parte = R"({"vendasdispositivo":[{"arquivos":[)";
            sink.write(parte.data(), parte.size());
            return false;
        });
        return true;
    }
    // With no fault mode set, routing continues normally.
    return false;
}

// Registers the API under one prefix for one Loja. The patterns are regular expressions, so the
// trailing /? lets both .../vendasdispositivo and .../vendasdispositivo/ match. loja and c are
// captured by reference and must outlive the server; in servir, both live until listen returns.
void rotasApi(httplib::Server& s, const std::string& prefixo, Loja& loja, const Configuracao& c) {
    const std::string vd = prefixo + "vendasdispositivo/?";
    s.Get(vd, [&loja](const httplib::Request& req, httplib::Response& res) {
        const std::string d = param(req, "dispositivo");
        if (d.empty()) return responderVeredito(res, false, "Dispositivo não informado.");
        const auto arquivos = loja.listar(d, param(req, "subpasta"), param(req, "nomearquivo"), param(req, "processado"));
        // No matching files gives a bare [] rather than the wrapped object below, so clients must
        // accept both shapes.
        if (arquivos.empty()) return res.set_content("[]", kJson);
        json lista = json::array();
        for (const auto& a : arquivos)
            lista.push_back({{"subpasta", a.subpasta}, {"nomearquivo", a.nomearquivo},
                             {"arquivo", base64(a.conteudo)}, {"processado", a.processado}});
        // Nests the files under a single device entry, with contents in base64.
        responderJson(res, json{{"vendasdispositivo", json::array({json{{"dispositivo", d}, {"arquivos", lista}}})}});
    });
    s.Post(vd, [&loja, &c](const httplib::Request& req, httplib::Response& res) {
        // A body that is not JSON throws here, and the exception handler answers an erro verdict
        // carrying the parser's message.
        const json j = json::parse(req.body);
        const std::string d = texto(j, "dispositivo");
        if (!j.contains("arquivos") || !j["arquivos"].is_array() || j["arquivos"].empty())
            return responderVeredito(res, false, "Nenhum arquivo informado.");
        // Checks every name against --recusar before writing any, so one refused name stores
        // nothing from the batch.
        for (const auto& a : j["arquivos"])
            if (std::find(c.recusar.begin(), c.recusar.end(), texto(a, "nomearquivo")) != c.recusar.end())
                return responderVeredito(res, false, "Arquivo " + texto(a, "nomearquivo") + " recusado pela empresa.");
        // An empty or unsafe device, subfolder or name makes Loja throw Recusa, which becomes an
        // erro verdict.
        for (const auto& a : j["arquivos"])
            loja.gravar(d, {texto(a, "subpasta"), texto(a, "nomearquivo"), deBase64(texto(a, "arquivo")),
                            texto(a, "processado")});
        responderVeredito(res, true, "Arquivo(s) cadastrado(s) com sucesso.");
    });
    s.Put(vd, [&loja](const httplib::Request& req, httplib::Response& res) {
        const json j = json::parse(req.body);
        const std::string d = texto(j, "dispositivo");
        if (!j.contains("arquivos") || !j["arquivos"].is_array() || j["arquivos"].empty())
            return responderVeredito(res, false, "Nenhum arquivo informado.");
        for (const auto& a : j["arquivos"]) {
            // An empty arquivo means only the flag changes, so atualizar gets nullopt; otherwise
            // the content is decoded and replaced.
            const std::string conteudo = texto(a, "arquivo");
            const std::string nome = texto(a, "nomearquivo");
            // Stops at the first name not found and answers erro; entries before it in the batch
            // have already been updated.
            if (!loja.atualizar(d, texto(a, "subpasta"), nome, texto(a, "processado"),
                                conteudo.empty() ? std::nullopt : std::optional(deBase64(conteudo))))
                return responderVeredito(res, false, "Arquivo " + nome + " não encontrado para o dispositivo " + d + ".");
        }
        responderVeredito(res, true, "Arquivo(s) atualizado(s) com sucesso.");
    });
    s.Delete(vd, [&loja](const httplib::Request& req, httplib::Response& res) {
        const std::string d = param(req, "dispositivo");
        if (d.empty()) return responderVeredito(res, false, "Dispositivo não informado.");
        // Empty filters match everything, so a DELETE with only dispositivo removes all of that
        // device's files; the message reports the count.
        const int n = loja.excluir(d, param(req, "subpasta"), param(req, "nomearquivo"), param(req, "processado"));
        responderVeredito(res, true, std::to_string(n) + " arquivo(s) excluído(s).");
    });

    const std::string ci = prefixo + "catalogoimagens/?";
    s.Get(ci, [&loja](const httplib::Request& req, httplib::Response& res) {
        const std::string cnpj = param(req, "cnpj");
        if (cnpj.empty()) return responderVeredito(res, false, "CNPJ não informado.");
        // Unlike vendasdispositivo, an empty result still comes wrapped, as
        // {"catalogoimagens":[]}.
        json lista = json::array();
        for (const auto& i : loja.listarImagens(cnpj, param(req, "nome")))
            lista.push_back({{"cnpj", i.cnpj}, {"nome", i.nome}, {"imagem", base64(i.conteudo)}});
        responderJson(res, json{{"catalogoimagens", lista}});
    });
    s.Post(ci, [&loja](const httplib::Request& req, httplib::Response& res) {
        // Takes a single image object, not an array; a missing cnpj or nome makes gravarImagem
        // throw Recusa.
        const json j = json::parse(req.body);
        loja.gravarImagem({texto(j, "cnpj"), texto(j, "nome"), deBase64(texto(j, "imagem"))});
        responderVeredito(res, true, "Imagem cadastrada com sucesso.");
    });
    s.Delete(ci, [&loja](const httplib::Request& req, httplib::Response& res) {
        const std::string cnpj = param(req, "cnpj");
        if (cnpj.empty()) return responderVeredito(res, false, "CNPJ não informado.");
        const int n = loja.excluirImagens(cnpj, param(req, "nome"));
        responderVeredito(res, true, std::to_string(n) + " imagem(ns) excluída(s).");
    });

    // Only nomefuncao=SERVIDORONLINE is known, and it answers the plain text ONLINE, not JSON.
    s.Get(prefixo + "utils/?", [](const httplib::Request& req, httplib::Response& res) {
        if (param(req, "nomefuncao") == "SERVIDORONLINE") return res.set_content("ONLINE", "text/plain; charset=utf-8");
        responderVeredito(res, false, "Função desconhecida.");
    });
}

// Diagnostic routes for the HTTP client's own tests (only with --rotas-teste).
void rotasTeste(httplib::Server& s) {
    // Echoes the method, path, raw body, every request header and any multipart files as JSON, so
    // client tests can check exactly what was sent.
    auto eco = [](const httplib::Request& req, httplib::Response& res) {
        json cab = json::object();
        for (const auto& [k, v] : req.headers) cab[k] = v;
        json arquivos = json::array();
        for (const auto& [campo, f] : req.files)
            arquivos.push_back({{"campo", campo}, {"nome", f.filename}, {"tipo", f.content_type}, {"conteudo", f.content}});
        responderJson(res, json{{"metodo", req.method}, {"caminho", req.path}, {"corpo", req.body}, {"cabecalhos", cab},
                                {"arquivos", arquivos}});
    };
    // /teste/api/novo is where redirecionaNovo's relative Location lands, and /teste/redir/0 ends
    // the chain below.
    for (const std::string p : {"/teste/eco", "/teste/api/novo", "/teste/redir/0"}) {
        s.Get(p, eco).Post(p, eco).Put(p, eco).Delete(p, eco).Patch(p, eco);
    }
    // Answers the status of the query (302 by default) with the Location "novo".
    auto redirecionaNovo = [](const httplib::Request& req, httplib::Response& res) {
        // Both the status and the Location come from the query, so tests can try any redirect code
        // and target.
        res.status = req.has_param("status") ? std::atoi(req.get_param_value("status").c_str()) : 302;
        res.set_header("Location", req.has_param("location") ? req.get_param_value("location") : "novo");
    };
    s.Get("/teste/api/x", redirecionaNovo).Post("/teste/api/x", redirecionaNovo).Put("/teste/api/x", redirecionaNovo)
        .Delete("/teste/api/x", redirecionaNovo);
    // A chain: /teste/redir/N answers 302 to N-1; 0 is the echo.
    auto cadeia = [](const httplib::Request& req, httplib::Response& res) {
        // The relative Location N-1 resolves beside the current path. So /teste/redir/3 goes to 2,
        // 1 and then 0, three hops before the echo; only GET and POST are chained.
        const int n = std::atoi(req.matches[1].str().c_str());
        res.status = 302;
        res.set_header("Location", std::to_string(n - 1));
    };
    s.Get(R"(/teste/redir/([1-9][0-9]*))", cadeia).Post(R"(/teste/redir/([1-9][0-9]*))", cadeia);
    // Any status, content type and body bytes (hex) the query asks for.
    auto bruto = [](const httplib::Request& req, httplib::Response& res) {
        res.status = req.has_param("status") ? std::atoi(req.get_param_value("status").c_str()) : 200;
        std::string corpo;
        const std::string hex = param(req, "hex");
        // Each pair of hex digits becomes one byte. An odd last digit is ignored, and a non-hex
        // pair makes stoi throw into the exception handler.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) corpo += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        // texto, when given, replaces whatever hex produced.
        if (req.has_param("texto")) corpo = req.get_param_value("texto");
        res.set_content(corpo, req.has_param("ct") ? req.get_param_value("ct") : "text/plain");
    };
    s.Get("/teste/bruto", bruto).Post("/teste/bruto", bruto).Put("/teste/bruto", bruto);
    s.Get("/teste/lento", [](const httplib::Request& req, httplib::Response& res) {
        // Sleeps for ms milliseconds; a missing or non-numeric ms gives 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(param(req, "ms").c_str())));
        res.set_content("tarde", "text/plain");
    });
}

// The port of the deployment's web-service address (8765 by default).
int portaPadrao() {
    const std::string url = KIVARO_DEPLOY_WS_URL;
    const auto hostIni = url.find("://");
    const auto doisPontos = url.find(':', hostIni == std::string::npos ? 0 : hostIni + 3);
    if (doisPontos == std::string::npos) return 80;
    return std::atoi(url.c_str() + doisPontos + 1);
}

// Options are read and checked first, then the two stores are opened and the handlers registered.
// Then the port is bound and its number written, and only after that does listen block until the
// server stops.
int servir(const Opcoes& o) {
    Configuracao c;
    c.pasta = exigir(o, "--pasta");
    c.porta = std::stoi(o.valor("--porta", std::to_string(portaPadrao())));
    c.arquivoPorta = o.valor("--arquivo-porta");
    c.falha = o.valor("--falha");
    c.atrasoMs = std::stoi(o.valor("--atraso-ms", "5000"));
    c.redirecionamentos = std::stoi(o.valor("--redirecionamentos", "3"));
    c.rotasTeste = o.tem("--rotas-teste");
    c.registro = o.tem("--registro");
    c.usuario = o.valor("--usuario", c.usuario);
    c.senha = o.valor("--senha", c.senha);
    c.token = o.valor("--token", c.token);
    palavraOk = o.valor("--resposta-ok", palavraOk);
    // Splits --recusar on commas: "A,B" gives A and B, a trailing comma adds nothing, and "A,,B"
    // keeps an empty name between them.
    for (std::string r = o.valor("--recusar"); !r.empty();) {
        const auto virgula = r.find(',');
        c.recusar.push_back(r.substr(0, virgula));
        r = virgula == std::string::npos ? std::string() : r.substr(virgula + 1);
    }
    // The empty string means no fault mode.
    static const std::vector<std::string> falhas{"", "500", "lento", "html", "lixo", "array", "redirecionar", "fechar"};
    if (std::find(falhas.begin(), falhas.end(), c.falha) == falhas.end()) throw Recusa{"falha desconhecida: " + c.falha};

    fs::create_directories(c.pasta);
    // Both environments share --pasta, each under its own subfolder, and each is served on its own
    // prefix.
    Loja producao(c.pasta, "producao");
    Loja teste(c.pasta, "teste");

    httplib::Server s;
    s.set_keep_alive_max_count(20);
    // Runs before any route, and only the two API prefixes need authorization. The fault mode is
    // applied only after authorization passes, so an unauthorized request always gets the 401
    // JSON. Installer, help and test routes skip both checks.
    s.set_pre_routing_handler([&c](const httplib::Request& req, httplib::Response& res) {
        const bool api = req.path.rfind("/webserver/api/", 0) == 0 || req.path.rfind("/ambiente_teste/api/", 0) == 0;
        if (!api) return httplib::Server::HandlerResponse::Unhandled;
        if (!autorizado(req, c)) {
            responderJson(res, json{{"resposta", "erro"}, {"mensagem", "Não autorizado."}}, 401);
            return httplib::Server::HandlerResponse::Handled;
        }
        return aplicarFalha(req, res, c) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
    });
    rotasApi(s, "/webserver/api/", producao, c);
    rotasApi(s, "/ambiente_teste/api/", teste, c);
    if (c.rotasTeste) rotasTeste(s);
    // The installer download and the help page of the deployment values.
    s.Get(R"(/instalador/([^/]+))", [&c](const httplib::Request& req, httplib::Response& res) {
        // The pattern excludes '/', and nomeSeguro below refuses a leading dot, '..' and
        // separators, so the name cannot leave the installer folder.
        const std::string nome = req.matches[1].str();
        const fs::path p = c.pasta / "instalador" / nome;
        // Without a published installer, the program's installer names get a
        // stand-in that only says what it is, so that the update path can be tried.
        if (nomeSeguro(nome) && !fs::is_regular_file(p) &&
            (nome == "InstalarKivaro.exe" || nome == "quorvel-kivaro-instalar.sh")) {
            // A tiny shell script that only prints a message, returned for these two names when
            // the folder holds no such file.
            return res.set_content("#!/bin/sh\n"
                                   "# Instalador substituto do servidor de demonstração.\n"
                                   "echo \"Instalador de demonstração do Quorvel Kivaro: nada a instalar.\"\n",
                                   "application/octet-stream");
        }
        // Any other missing or unsafe name gets a plain-text 404.
        if (!nomeSeguro(nome) || !fs::is_regular_file(p)) {
            res.status = 404;
            return res.set_content("Arquivo não encontrado", "text/plain; charset=utf-8");
        }
        res.set_content(lerArquivo(p), "application/octet-stream");
    });
    s.Get("/ajuda/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><meta charset=\"utf-8\"><title>Ajuda</title></head><body>"
                        "<h1>Quorvel Kivaro</h1><p>Servidor de demonstração da empresa.</p></body></html>",
                        "text/html; charset=utf-8");
    });
    // Turns Recusa, JSON errors and other standard exceptions into their message; anything else
    // keeps the generic text.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string msg = "Erro no servidor.";
        try {
            std::rethrow_exception(ep);
        } catch (const Recusa& r) {
            msg = r.mensagem;
        } catch (const json::exception& e) {
            msg = std::string("JSON inválido: ") + e.what();
        } catch (const std::exception& e) {
            msg = e.what();
        } catch (...) {
        }
        // A refusal of the payload is the service's verdict, not an HTTP failure.
        responderVeredito(res, false, msg);
    });
    // With --registro, prints one line per request: method, target and final status.
    if (c.registro)
        s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cout << req.method << " " << req.target << " -> " << res.status << std::endl;
        });

    int porta = c.porta;
    // Port 0 binds any free loopback port, and the number actually bound is what gets written and
    // printed.
    if (porta == 0) {
        porta = s.bind_to_any_port("127.0.0.1");
        if (porta <= 0) throw Recusa{"não foi possível abrir uma porta"};
    } else if (!s.bind_to_port("127.0.0.1", porta)) {
        throw Recusa{"a porta " + std::to_string(porta) + " está em uso"};
    }
    // The port is written to a .tmp file and renamed, so a test polling for the file reads a whole
    // number. It is written only after binding, so the number is the bound port.
    if (!c.arquivoPorta.empty()) {
        const std::string tmp = c.arquivoPorta + ".tmp";
        std::ofstream(tmp) << porta << "\n";
        fs::rename(tmp, c.arquivoPorta);
    }
    std::cout << "Servidor da empresa em http://127.0.0.1:" << porta << "/ (pasta " << c.pasta.string() << ")"
              << (c.falha.empty() ? "" : ", falha: " + c.falha) << std::endl;
    // Blocks while serving requests, then returns 0 if the server stopped normally and 1 if
    // listening failed.
    return s.listen_after_bind() ? 0 : 1;
}

// ---- Administration ------------------------------------------------------------------

std::string zipar(const std::string& nomeEntrada, const std::string& conteudo) {
    // Builds a one-entry zip in memory and returns its bytes. fonte is the growable buffer the
    // archive is written into. zip_source_keep adds a reference, so zip_close, which releases the
    // archive's sources, leaves fonte alive to be read back. conteudo is passed with freep 0, so
    // libzip reads it in place without freeing it, and it stays alive as the caller's argument
    // until zip_close.
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* z = fonte ? zip_open_from_source(fonte, ZIP_TRUNCATE, &erro) : nullptr;
    if (!z) throw Recusa{"falha ao criar o zip"};
    zip_source_keep(fonte);
    zip_source_t* dados = zip_source_buffer(z, conteudo.data(), conteudo.size(), 0);
    if (!dados || zip_file_add(z, nomeEntrada.c_str(), dados, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(dados);
        zip_discard(z);
        zip_source_free(fonte);
        throw Recusa{"falha ao compactar " + nomeEntrada};
    }
    if (zip_close(z) < 0) {
        zip_discard(z);
        zip_source_free(fonte);
        throw Recusa{"falha ao fechar o zip"};
    }
    std::string r;
    zip_stat_t st;
    // After zip_close the buffer holds the finished archive; it is opened, sized with stat and
    // read whole into r. If opening or stat fails, r stays empty.
    if (zip_source_open(fonte) == 0) {
        if (zip_source_stat(fonte, &st) == 0) {
            r.resize(st.size);
            zip_source_read(fonte, r.data(), st.size);
        }
        zip_source_close(fonte);
    }
    zip_source_free(fonte);
    return r;
}

// Casts to unsigned char first, since toupper on a negative char is undefined; in the default C
// locale only ASCII letters change.
std::string maiusculas(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Only producao and teste are accepted, and every administration command needs --pasta.
Loja abrirLoja(const Opcoes& o) {
    const std::string amb = o.valor("--ambiente", "producao");
    if (amb != "producao" && amb != "teste") throw Recusa{"ambiente desconhecido: " + amb};
    return Loja(exigir(o, "--pasta"), amb);
}

int administrar(const std::string& cmd, const Opcoes& o) {
    Loja loja = abrirLoja(o);
    // Publishes each file as waiting ("N"), in subfolder UP by default. With --zip, the content is
    // zipped under its original name and stored as the upper-cased stem plus .ZIP, so vendas.txt
    // becomes VENDAS.ZIP.
    if (cmd == "publicar") {
        const std::string d = exigir(o, "--dispositivo");
        const std::string sub = o.valor("--subpasta", "UP");
        if (o.livres.empty()) throw Recusa{"nenhum arquivo informado"};
        for (const auto& caminho : o.livres) {
            if (!fs::is_regular_file(caminho)) throw Recusa{"arquivo não encontrado: " + caminho};
            std::string nome = fs::path(caminho).filename().string();
            std::string conteudo = lerArquivo(caminho);
            if (o.tem("--zip")) {
                conteudo = zipar(nome, conteudo);
                nome = maiusculas(fs::path(nome).stem().string()) + ".ZIP";
            }
            loja.gravar(d, {sub, nome, conteudo, "N"});
            std::cout << "Publicado " << sub << "/" << nome << " para " << d << " (" << conteudo.size() << " bytes)\n";
        }
        return 0;
    }
    if (cmd == "aviso") {
        const std::string d = exigir(o, "--dispositivo");
        const std::string numero = exigir(o, "--numero");
        std::string data = o.valor("--data");
        // Without --data, the date is today's local date as AAAA-MM-DD.
        if (data.empty()) {
            const std::time_t t = std::time(nullptr);
            char buf[16];
            std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
            data = buf;
        }
        // Escapes only &, < and >, which is enough for element text, where quotes need no
        // escaping.
        auto esc = [](const std::string& s) {
            std::string r;
            for (char ch : s) {
                if (ch == '&') r += "&amp;";
                else if (ch == '<') r += "&lt;";
                else if (ch == '>') r += "&gt;";
                else r += ch;
            }
            return r;
        };
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MENSAGEM><CODIGO>" + esc(numero) +
                                "</CODIGO><DATA>" + esc(data) + "</DATA><MSG>" + esc(exigir(o, "--texto")) +
                                "</MSG></MENSAGEM>\n";
        // numero also forms the file name, so gravar throws Recusa when the result is unsafe, e.g.
        // when numero contains '/'.
        const std::string nome = "MSG" + numero + ".xml";
        loja.gravar(d, {"UP", nome, xml, "N"});
        std::cout << "Aviso " << nome << " publicado para " << d << "\n";
        return 0;
    }
    if (cmd == "publicar-imagem") {
        const std::string cnpj = exigir(o, "--cnpj");
        if (o.livres.empty()) throw Recusa{"nenhuma imagem informada"};
        for (const auto& caminho : o.livres) {
            if (!fs::is_regular_file(caminho)) throw Recusa{"arquivo não encontrado: " + caminho};
            loja.gravarImagem({cnpj, fs::path(caminho).filename().string(), lerArquivo(caminho)});
            std::cout << "Imagem " << fs::path(caminho).filename().string() << " publicada para " << cnpj << "\n";
        }
        return 0;
    }
    if (cmd == "listar") {
        // Prints subfolder, flag, size and name, separated by tabs, one line per file.
        for (const auto& a : loja.listar(exigir(o, "--dispositivo"), o.valor("--subpasta"), "", o.valor("--processado")))
            std::cout << a.subpasta << "\t" << a.processado << "\t" << a.conteudo.size() << "\t" << a.nomearquivo << "\n";
        return 0;
    }
    if (cmd == "buscar") {
        // All three filters are required. The first match is written raw to stdout, or to --saida
        // through gravarArquivo.
        const auto l = loja.listar(exigir(o, "--dispositivo"), exigir(o, "--subpasta"), exigir(o, "--nome"), "");
        if (l.empty()) throw Recusa{"arquivo não encontrado"};
        const std::string saida = o.valor("--saida");
        if (saida.empty()) std::cout.write(l.front().conteudo.data(), static_cast<std::streamsize>(l.front().conteudo.size()));
        else gravarArquivo(saida, l.front().conteudo);
        return 0;
    }
    // An unknown command prints the usage to stderr and exits with 2.
    std::cerr << kUso;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // No command exits with 2 after printing the usage, while --help and ajuda exit with 0. This
    // check runs before lerOpcoes, which would refuse --help as an unknown option.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "ajuda") {
        std::cout << kUso;
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    try {
        const Opcoes o = lerOpcoes(argc, argv, 2);
        // servir returns only when the server stops; every other command goes to administrar.
        return cmd == "servir" ? servir(o) : administrar(cmd, o);
    } catch (const Recusa& r) {
        std::cerr << "kivaro-company-server: " << r.mensagem << "\n";
    } catch (const std::exception& e) {
        std::cerr << "kivaro-company-server: " << e.what() << "\n";
    }
    return 1;
}
