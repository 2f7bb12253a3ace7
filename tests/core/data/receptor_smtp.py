#!/usr/bin/python3
"""A small SMTP sink for the mail tests.

Usage: receptor_smtp.py PORT DIR [--tls CERT KEY] [--auth USER PASSWORD] [--recusa TEXT]

Every message received is parsed back with Python's email package and written to DIR as
one JSON file (envelope, decoded headers, text part, attachments in base64), so the test
reads what a mail client would see. --tls offers STARTTLS (not required); --auth asks for
authentication (allowed without TLS); --recusa refuses recipients holding TEXT. PORT 0
lets the system choose a free port, held from the start. Prints "PRONTO <port>" once
listening and stops when its standard input closes.
"""
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import uuid

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

args = sys.argv[1:]
port, pasta = int(args[0]), args[1]
opts = args[2:]
kwargs = {}
recusa = None
i = 0
while i < len(opts):
    if opts[i] == "--tls":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(opts[i + 1], opts[i + 2])
        kwargs["tls_context"] = ctx
        i += 3
    elif opts[i] == "--auth":
        user, pwd = opts[i + 1].encode(), opts[i + 2].encode()

        def autentica(server, session, envelope, mechanism, auth_data, user=user, pwd=pwd):
            ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == pwd
            return AuthResult(success=ok, handled=False)

        kwargs["authenticator"] = autentica
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = False
        i += 3
    elif opts[i] == "--recusa":
        recusa = opts[i + 1]
        i += 2
    else:
        raise SystemExit("opção desconhecida: " + opts[i])


class Receptor:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if recusa and recusa in address:
            return "550 destinatario recusado"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        bruto = envelope.original_content or envelope.content
        msg = email.message_from_bytes(bruto, policy=email.policy.default)
        corpo = msg.get_body(preferencelist=("plain",))
        anexos = []
        for parte in msg.iter_attachments():
            anexos.append({"nome": parte.get_filename(),
                           "dados": base64.b64encode(parte.get_payload(decode=True)).decode()})
        dados = {
            "mail_from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "tls": bool(session.ssl),
            "autenticado": bool(getattr(session, "authenticated", False)),
            "cabecalhos": list(msg.keys()),
            "from": str(msg.get("From", "")),
            "to": str(msg.get("To", "")),
            "cc": str(msg.get("Cc", "")) if msg.get("Cc") is not None else None,
            "subject": str(msg.get("Subject", "")),
            "content_type": msg.get_content_type(),
            "texto": corpo.get_content() if corpo is not None else None,
            "anexos": anexos,
            "linhas_so_lf": b"\n" in bruto.replace(b"\r\n", b""),
            "defeitos": [str(d) for d in msg.defects],
        }
        nome = os.path.join(pasta, uuid.uuid4().hex + ".json")
        with open(nome + ".tmp", "w", encoding="utf-8") as f:
            json.dump(dados, f)
        os.rename(nome + ".tmp", nome)
        return "250 Message accepted for delivery"


class ControladorSoquete(Controller):
    """Serves on a socket bound beforehand: no other process can take its port meanwhile."""

    def __init__(self, handler, soquete, **kw):
        super().__init__(handler, hostname="127.0.0.1", port=soquete.getsockname()[1], **kw)
        self.soquete = soquete

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.soquete, ssl=self.ssl_context)


soquete = socket.socket()
soquete.bind(("127.0.0.1", port))
c = ControladorSoquete(Receptor(), soquete, **kwargs)
c.start()
print("PRONTO", soquete.getsockname()[1], flush=True)
sys.stdin.read()
c.stop()
