// Checks of the Windows units, cross-compiled with mingw-w64 and run under
// wine: the Simple MAPI hand-over against the stand-in MAPI32.DLL beside this
// program, the hot keys, the connected-state query and the shell's "open".
#include "platform/os/win/ConexaoWin.h"
#include "platform/os/win/MapiWin.h"
#include "platform/os/win/ShellWin.h"
#include "platform/os/win/TeclasWin.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kivaro::win;

namespace {

// Counts failed checks. main turns any nonzero count into exit code 1 and prints FALHOU.
int falhas = 0;

// Prints one line per check. The detail text is printed only for a failure, and only if it was
// given.
void verificar(bool ok, const std::string& nome, const std::string& detalhe = std::string()) {
    std::printf("%s %s\n", ok ? "ok   " : "FALHA", nome.c_str());
    if (!ok) {
        ++falhas;
        if (!detalhe.empty()) std::printf("%s\n", detalhe.c_str());
    }
}

std::string pastaDoPrograma() {
    char caminho[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, caminho, MAX_PATH);
    std::string p(caminho, n);
    return p.substr(0, p.find_last_of('\\') + 1);
}

// Reads the whole file as bytes. A file that could not be opened yields an empty string, which no
// expected report matches.
std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Holds the one log path shared by every MAPI check. It is built once, during static
// initialization, from the program's directory.
const std::string registro = pastaDoPrograma() + "mapi_registro.txt";

std::string enviarERegistrar(const MensagemMapi& m, int resultadoSubstituto, int* resultado) {
    DeleteFileA(registro.c_str());
    SetEnvironmentVariableA("MAPI_SUBSTITUTO_REGISTRO", registro.c_str());
    SetEnvironmentVariableA("MAPI_SUBSTITUTO_RESULTADO", std::to_string(resultadoSubstituto).c_str());
    *resultado = enviarMapi(m);
    return lerArquivo(registro);
}

// Each case compares the complete report text. Any field filled differently fails the check,
// including a null pointer where an empty string was expected.
void verificarMapi() {
    struct Caso {
        const char* nome;
        MensagemMapi mensagem;
        std::string esperado;
    };
    MensagemMapi pedido;
    pedido.assunto = "Pedido 123";
    pedido.destinatarios = {"compras@cliente.com.br", "ana@loja.com"};
    pedido.anexo = "C:\\Kivaro\\temp\\Pedido 123.pdf";
    pedido.janelaPai = 4660;
    MensagemMapi semDestinatario;
    semDestinatario.assunto = "Pedido 7";
    semDestinatario.anexo = "C:\\Kivaro\\temp\\Pedido 7.exe";
    MensagemMapi comRemetente;
    comRemetente.assunto = "Teste";
    comRemetente.texto = "Corpo";
    comRemetente.remetenteEndereco = "rep@empresa.com";
    comRemetente.destinatarios = {"a@b.com"};
    MensagemMapi remetenteNomeado = comRemetente;
    remetenteNomeado.remetenteNome = "Representante";
    // Expected reports: each recipient has class 1, its address as name and "SMTP:" before the
    // address. The attachment sits at position -1 with a null file name. A sender without a name
    // gets class 0 and its address as name.
    const std::vector<Caso> casos = {
        {"mapi: assunto, um destinatario por endereco, anexo na posicao -1, flags 9", pedido,
         "sessao=0\njanela=4660\nflags=9\nreservado=0\nassunto=\"Pedido 123\"\ntexto=\"\"\ntipo=(nulo)\n"
         "originador=(nenhum)\ndestinatarios=2\n"
         "  classe=1 nome=\"compras@cliente.com.br\" endereco=\"SMTP:compras@cliente.com.br\" id=nao\n"
         "  classe=1 nome=\"ana@loja.com\" endereco=\"SMTP:ana@loja.com\" id=nao\n"
         "anexos=1\n  posicao=-1 caminho=\"C:\\Kivaro\\temp\\Pedido 123.pdf\" nome=(nulo) flags=0\n"},
        {"mapi: sem destinatarios a mensagem vai sem lista", semDestinatario,
         "sessao=0\njanela=0\nflags=9\nreservado=0\nassunto=\"Pedido 7\"\ntexto=\"\"\ntipo=(nulo)\n"
         "originador=(nenhum)\ndestinatarios=0 (sem lista)\n"
         "anexos=1\n  posicao=-1 caminho=\"C:\\Kivaro\\temp\\Pedido 7.exe\" nome=(nulo) flags=0\n"},
        {"mapi: remetente sem nome leva o endereco como nome", comRemetente,
         "sessao=0\njanela=0\nflags=9\nreservado=0\nassunto=\"Teste\"\ntexto=\"Corpo\"\ntipo=(nulo)\n"
         "originador=classe=0 nome=\"rep@empresa.com\" endereco=\"SMTP:rep@empresa.com\" id=nao\n"
         "destinatarios=1\n  classe=1 nome=\"a@b.com\" endereco=\"SMTP:a@b.com\" id=nao\nanexos=0 (sem lista)\n"},
        {"mapi: remetente com nome", remetenteNomeado,
         "sessao=0\njanela=0\nflags=9\nreservado=0\nassunto=\"Teste\"\ntexto=\"Corpo\"\ntipo=(nulo)\n"
         "originador=classe=0 nome=\"Representante\" endereco=\"SMTP:rep@empresa.com\" id=nao\n"
         "destinatarios=1\n  classe=1 nome=\"a@b.com\" endereco=\"SMTP:a@b.com\" id=nao\nanexos=0 (sem lista)\n"},
    };
    for (const Caso& c : casos) {
        // Starts at -99 so that a result which was never stored shows up plainly in the failure
        // detail.
        int r = -99;
        const std::string recebido = enviarERegistrar(c.mensagem, 0, &r);
        verificar(r == 0 && recebido == c.esperado, c.nome,
                  "resultado " + std::to_string(r) + "\nrecebido:\n" + recebido + "esperado:\n" + c.esperado);
    }

    // Every result of the function reaches the caller unchanged.
    std::string divergentes;
    for (int codigo : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                       26, 27, 1000}) {
        int r = -99;
        enviarERegistrar(pedido, codigo, &r);
        if (r != codigo) divergentes += " " + std::to_string(codigo) + "->" + std::to_string(r);
    }
    verificar(divergentes.empty(), "mapi: cada codigo de resultado volta como veio", "divergentes:" + divergentes);

    // After the call the library is released: the stand-in file can be replaced.
    HMODULE ainda = GetModuleHandleW(L"MAPI32.DLL");
    // GetModuleHandleW finds only modules still loaded in this process. A null handle therefore
    // shows that enviarMapi released the library after its last call.
    verificar(ainda == nullptr, "mapi: biblioteca liberada depois da chamada");

    // A library that cannot be loaded and a library that loads but has no MAPISendMail export give
    // two distinct results.
    verificar(enviarMapi(pedido, L"BIBLIOTECA_INEXISTENTE.DLL") == MapiSemBiblioteca,
              "mapi: sem a biblioteca o resultado e -1");
    verificar(enviarMapi(pedido, L"kernel32.dll") == MapiSemFuncao, "mapi: biblioteca sem MAPISendMail da 1");
}

void verificarTeclas() {
    // Function numbers 0 and 25 map to 0, and so does the character '%'. The lowercase 'k' maps to
    // the uppercase code 'K'.
    verificar(codigoTeclaFuncao(2) == VK_F2 && codigoTeclaFuncao(6) == VK_F6 && codigoTeclaFuncao(24) == VK_F24 &&
                  codigoTeclaFuncao(0) == 0 && codigoTeclaFuncao(25) == 0 && codigoTeclaCaractere('k') == 'K' &&
                  codigoTeclaCaractere('%') == 0,
              "teclas: codigos virtuais");

    TeclaSistema ctrlF2;
    ctrlF2.ctrl = true;
    ctrlF2.codigoVirtual = codigoTeclaFuncao(2);
    // Registers Ctrl+F2 with a null window and id 1. If even this first registration fails, the
    // duplicate checks are skipped with a warning instead of being counted as failures.
    const bool primeira = registrarTeclaSistema(0, 1, ctrlF2);
    if (!primeira) {
        std::printf("aviso: o wine desta maquina nao registra teclas de sistema (erro %lu); "
                    "registro duplicado nao verificado\n",
                    GetLastError());
    } else {
        // Id 1 still holds Ctrl+F2 at this point, so registering the same combination under id 2
        // has to fail.
        verificar(!registrarTeclaSistema(0, 2, ctrlF2), "teclas: a mesma combinacao registrada duas vezes falha");
        TeclaSistema ctrlF3 = ctrlF2;
        ctrlF3.codigoVirtual = codigoTeclaFuncao(3);
        verificar(registrarTeclaSistema(0, 2, ctrlF3), "teclas: outra combinacao e aceita");
        verificar(liberarTeclaSistema(0, 1) && registrarTeclaSistema(0, 3, ctrlF2),
                  "teclas: liberada, a combinacao pode ser registrada de novo");
        // Releases ids 2 and 3 so that no hot key stays registered after this block.
        liberarTeclaSistema(0, 2);
        liberarTeclaSistema(0, 3);
    }
    TeclaSistema semCodigo;
    semCodigo.ctrl = true;
    // Covers a key with no virtual code, and ids 0 and 0xC000, which lie just outside the accepted
    // range 1..0xBFFF.
    verificar(!registrarTeclaSistema(0, 4, semCodigo) && !registrarTeclaSistema(0, 0, ctrlF2) &&
                  !registrarTeclaSistema(0, 0xC000, ctrlF2),
              "teclas: sem codigo ou com id fora de 1..0xBFFF e recusada");

    // WM_HOTKEY posted to this thread reaches the message loop with its id.
    PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, 3, MAKELPARAM(MOD_CONTROL, VK_F4));
    // A non-hotkey message with the same wParam 3 shows that the id is taken only from WM_HOTKEY.
    // Draining the queue in posting order gives {3, 0}.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 3, 0);
    std::vector<int> ids;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ids.push_back(idTeclaAcionada(&m));
    verificar(ids == std::vector<int>({3, 0}), "teclas: WM_HOTKEY da o id, outra mensagem da 0");
    verificar(idTeclaAcionada(nullptr) == 0, "teclas: mensagem nula da 0");
}

void verificarConexao() {
    struct Caso {
        unsigned long estado;
        bool conectado;
    };
    // Bits 0x01, 0x02 and 0x04 count as connected on their own; 0x08, 0x10 and 0x20 alone do not.
    // 0x22 counts as connected because it contains 0x02.
    const Caso casos[] = {{0, false},    {0x01, true}, {0x02, true},  {0x04, true},
                          {0x08, false}, {0x10, false}, {0x20, false}, {0x22, true}};
    bool ok = true;
    for (const Caso& c : casos) ok = ok && estadoIndicaConexao(c.estado) == c.conectado;
    verificar(ok, "conexao: modem, rede ou proxy contam como conectado");
    const unsigned long estado = estadoConexaoSistema();
    // The live state differs from machine to machine. So only the agreement between
    // conectadoInternet and the bit rule is checked, with the raw state shown in the check's name.
    verificar(conectadoInternet() == estadoIndicaConexao(estado),
              "conexao: consulta ao sistema (estado " + std::to_string(estado) + ")");
}

void verificarShell() {
    const std::string pasta = pastaDoPrograma();
    const std::string marca = pasta + "instalado.txt";
    // Deletes the marker first, so that only an installer started by this check can create it.
    DeleteFileA(marca.c_str());
    const std::string instalador = pasta + "instalador_falso.exe";
    const std::wstring alvo(instalador.begin(), instalador.end());
    const bool aceito = abrirNoShell(alvo);
    bool instalado = false;
    // The shell starts the installer without waiting for it. So the marker is polled every 100 ms
    // for up to 200 tries, about 20 s. Polling is skipped entirely if abrirNoShell refused.
    for (int i = 0; i < 200 && aceito && !instalado; ++i) {
        Sleep(100);
        instalado = GetFileAttributesA(marca.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    verificar(aceito && instalado, "shell: \"open\" inicia o instalador baixado");
    // Appending ".inexistente.exe" names a file that does not exist, so the shell call must be
    // refused.
    verificar(!abrirNoShell(alvo + L".inexistente.exe"), "shell: arquivo inexistente e recusado");
    verificar(!abrirNoShell(std::wstring()), "shell: alvo vazio e recusado");
}

} // namespace

int main() {
    verificarMapi();
    verificarTeclas();
    verificarConexao();
    verificarShell();
    std::printf("%s\n", falhas ? "FALHOU" : "PASSOU");
    return falhas ? 1 : 0;
}
