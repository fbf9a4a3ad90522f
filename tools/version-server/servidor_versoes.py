#!/usr/bin/env python3
"""Version server for the demo and the tests: an FTP server on loopback whose
folder lists the published build numbers (one empty file per build)."""
import argparse
import logging
import os
import sys

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.log import config_logging
    from pyftpdlib.servers import FTPServer
except ImportError:
    sys.stderr.write("servidor_versoes: falta o pacote python3-pyftpdlib\n")
    sys.exit(3)


def main():
    ap = argparse.ArgumentParser(description="Servidor FTP de versões (demonstração e testes).")
    ap.add_argument("--pasta", required=True, help="raiz do FTP (a pasta de versões fica dentro dela)")
    ap.add_argument("--usuario", required=True)
    ap.add_argument("--senha", required=True)
    ap.add_argument("--porta", type=int, default=2121, help="0 = qualquer porta livre")
    ap.add_argument("--arquivo-porta", help="grava aqui a porta em uso")
    a = ap.parse_args()

    config_logging(level=logging.WARNING)
    autorizador = DummyAuthorizer()
    autorizador.add_user(a.usuario, a.senha, os.path.abspath(a.pasta), perm="elr")
    tratador = FTPHandler
    tratador.authorizer = autorizador
    tratador.banner = "servidor de versoes"
    servidor = FTPServer(("127.0.0.1", a.porta), tratador)
    porta = servidor.socket.getsockname()[1]
    if a.arquivo_porta:
        provisorio = a.arquivo_porta + ".tmp"
        with open(provisorio, "w") as f:
            f.write(str(porta))
        os.replace(provisorio, a.arquivo_porta)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
