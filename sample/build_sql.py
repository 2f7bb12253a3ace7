#!/usr/bin/env python3
"""Writes the Ombrix sample database as one SQL script for one server.

    build_sql.py --server postgresql|mariadb|firebird|oracle|sqlserver --generation A|B

The script is the dictionary schema of the server (<server>/schema.sql), the
password column of the generation (A: OX_USU.SENHA, scrambled; B:
OX_USU.CSENHA, MD5 digests), the sample company's tables and every row of
the sample, dictionary included. The rows come from this file alone, so all
servers hold the same data. Nothing here is random: the same run gives the
same script.
"""
import argparse
import datetime as dt
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = ("postgresql", "mariadb", "firebird", "oracle", "sqlserver")

# --------------------------------------------------------------------- users
# Passwords of the sample users (also in README.md). The workstation compares
# CSENHA with the MD5 digest of the password as typed, and SENHA with the
# scrambled form of the upper-cased password.
USERS = [
    # FILUSU, CODUSU, APEUSU, NOMUSU, password, USAQVB, EDIQVB, AGEQVB, USAQVC, FILSUP, CODSUP, CODSET, E_MAIL
    ("001", "001", "OMBRIX", "Dono do esquema", "ombrix", "T", "T", "T", "T", None, None, None, "ombrix@aurora.example"),
    ("001", "002", "ANA", "Ana Souza", "Ana#2026", "T", "T", "T", "T", "001", "001", 1, "ana@aurora.example"),
    ("001", "003", "BETO", "Roberto Lima", "beto123", "T", "F", "F", "F", "001", "002", 1, "beto@aurora.example"),
    ("001", "004", "CARLA", "Carla Nunes", "carla", "F", "F", "F", "F", "001", "002", 2, "carla@aurora.example"),
]
SECTORS = ["Comercial", "Financeiro"]

# The text scrambler's two fixed rearrangements (Criptograr). They must be the
# same as the suite's own: stored SENHA values depend on them.
SCRAMBLE_P1 = (3, 0, 5, 1, 4, 2)   # output digit i = input digit P1[i]
SCRAMBLE_P2 = (2, 0, 1)            # order in which the three pairs are emitted


def criptograr(text):
    data = text.encode("cp1252")
    out = []
    for i in range(0, len(data), 2):
        group = data[i:i + 2]
        digits = "%03d%03d" % (group[0], group[1]) if len(group) == 2 else "%06d" % group[0]
        moved = "".join(digits[p] for p in SCRAMBLE_P1)
        pairs = [int(moved[0:2]), int(moved[2:4]), int(moved[4:6])]
        out.append("".join("%02X" % pairs[p] for p in SCRAMBLE_P2))
    return "".join(out)


def md5_upper(text):
    return hashlib.md5(text.encode("cp1252")).hexdigest().upper()


# ------------------------------------------------------ deterministic numbers
class Lcg:
    """Small linear congruential generator: same numbers on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state >> 8

    def pick(self, seq):
        return seq[self.next() % len(seq)]

    def between(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


class Money:
    """A decimal value kept in hundredths (or thousandths), written exactly."""

    def __init__(self, units, scale=2):
        self.units, self.scale = units, scale

    def __str__(self):
        sign = "-" if self.units < 0 else ""
        u = abs(self.units)
        d = 10 ** self.scale
        return "%s%d.%0*d" % (sign, u // d, self.scale, u % d)


# ----------------------------------------------------------- company tables
# Portable column types: I integer, V(n) text, C(n) fixed text, N(p,s) decimal,
# D date, T date and time.
COMPANY_TABLES = [
    ("FILIAIS", [("CODFIL", "I"), ("NOMFIL", "V40"), ("CIDADE", "V40"), ("UF", "C2"), ("REGIAO", "C1")],
     ["CODFIL"], []),
    ("CLIENTES", [("CODCLI", "I"), ("NOMCLI", "V60"), ("TIPPES", "C1"), ("SITUAC", "I"), ("CIDADE", "V40"),
                  ("UF", "C2"), ("DATCAD", "D"), ("LIMCRE", "N12,2"), ("CODFIL", "I"), ("EMAIL", "V80"),
                  ("DOCUME", "V18")],
     ["CODCLI"], [("CODFIL", "FILIAIS", "CODFIL")]),
    ("PRODUTOS", [("CODPRO", "I"), ("DESPRO", "V60"), ("CATEGO", "V3"), ("UNIDAD", "C2"), ("PRECO", "N12,2"),
                  ("CUSTO", "N12,2"), ("ATIVO", "C1")],
     ["CODPRO"], []),
    ("PEDIDOS", [("NUMPED", "I"), ("CODCLI", "I"), ("CODFIL", "I"), ("DATPED", "D"), ("DATENT", "T"),
                 ("STATUS", "C1"), ("VALTOT", "N12,2"), ("OBSERV", "V200")],
     ["NUMPED"], [("CODCLI", "CLIENTES", "CODCLI"), ("CODFIL", "FILIAIS", "CODFIL")]),
    ("ITENS", [("NUMPED", "I"), ("NUMITE", "I"), ("CODPRO", "I"), ("QTDITE", "N12,3"), ("VALUNI", "N12,2"),
               ("VALTOT", "N12,2")],
     ["NUMPED", "NUMITE"], [("NUMPED", "PEDIDOS", "NUMPED"), ("CODPRO", "PRODUTOS", "CODPRO")]),
    ("ESTOQUE", [("CODFIL", "I"), ("CODPRO", "I"), ("QTDEST", "N12,3")],
     ["CODFIL", "CODPRO"], [("CODFIL", "FILIAIS", "CODFIL"), ("CODPRO", "PRODUTOS", "CODPRO")]),
    # A table of the installation's own, described through TP_LAY.
    ("TP0001", [("CODFIL", "I"), ("ANOMES", "I"), ("VALMET", "N12,2")],
     ["CODFIL", "ANOMES"], [("CODFIL", "FILIAIS", "CODFIL")]),
]

CITIES = [("Porto Alegre", "RS", "S"), ("Curitiba", "PR", "S"), ("São Paulo", "SP", "D"),
          ("Belo Horizonte", "MG", "D"), ("Salvador", "BA", "E"), ("Recife", "PE", "E"),
          ("Goiânia", "GO", "C"), ("Manaus", "AM", "N")]
FIRST = ["Ana", "Bruno", "Carla", "Diego", "Elisa", "Fábio", "Gabriela", "Hugo", "Íris", "João",
         "Larissa", "Marcos", "Natália", "Otávio", "Paula", "Rafael", "Sofia", "Tiago", "Vera", "Wagner"]
LAST = ["Silva", "Souza", "Oliveira", "Pereira", "Costa", "Almeida", "Ribeiro", "Martins", "Araújo",
        "D'Ávila", "Barbosa", "Cardoso"]
COMPANIES = ["Mercado", "Comercial", "Distribuidora", "Papelaria", "Padaria", "Farmácia"]
PRODUCTS = {
    "ALI": ["Arroz 5 kg", "Feijão 1 kg", "Café 500 g", "Açúcar 1 kg", "Óleo de soja", "Macarrão 500 g",
            "Farinha de trigo", "Leite em pó"],
    "BEB": ["Água mineral 1,5 l", "Suco de uva", "Refrigerante 2 l", "Chá mate", "Água de coco",
            "Energético"],
    "ELE": ["Fone de ouvido", "Carregador USB", "Pilha AA (4 un.)", "Lâmpada LED 9 W", "Mouse sem fio",
            "Teclado", "Extensão 3 m", "Cabo HDMI"],
    "LIM": ["Detergente", "Sabão em pó 1 kg", "Desinfetante", "Esponja (3 un.)", "Papel toalha",
            "Água sanitária", "Limpa-vidros", "Saco de lixo"],
    "PAP": ["Caderno 96 fl.", "Caneta azul", "Lápis HB", "Borracha", "Papel A4 (500 fl.)", "Grampeador",
            "Pasta com elástico", "Marca-texto", "Régua 30 cm", "Cola branca"],
}


def company_rows():
    """Rows of the sample company, table by table, in insertion order."""
    rng = Lcg(20260101)
    rows = {}
    filiais = []
    for i, (city, uf, region) in enumerate(CITIES[:5], start=1):
        filiais.append((i, "Filial " + city, city, uf, region))
    rows["FILIAIS"] = filiais

    produtos = []
    code = 100
    for cat in sorted(PRODUCTS):
        for name in PRODUCTS[cat]:
            code += 1
            price = rng.between(150, 25000)
            cost = price * rng.between(45, 80) // 100
            unit = "KG" if "kg" in name else "UN"
            active = "F" if code % 9 == 0 else "T"
            produtos.append((code, name, cat, unit, Money(price), Money(cost), active))
    rows["PRODUTOS"] = produtos

    clientes = []
    start = dt.date(2020, 1, 6)
    for i in range(1, 61):
        if i % 4 == 0:
            name = "%s %s Ltda." % (rng.pick(COMPANIES), rng.pick(LAST))
            kind, doc = "J", "%02d.%03d.%03d/0001-%02d" % (rng.between(10, 99), rng.between(0, 999),
                                                           rng.between(0, 999), rng.between(10, 99))
        else:
            name = "%s %s" % (rng.pick(FIRST), rng.pick(LAST))
            kind, doc = "F", "%03d.%03d.%03d-%02d" % (rng.between(0, 999), rng.between(0, 999),
                                                      rng.between(0, 999), rng.between(10, 99))
        city, uf, _ = rng.pick(CITIES)
        status = 1 if i % 10 else (2 if i % 20 else 3)
        since = start + dt.timedelta(days=rng.between(0, 1800))
        limit = Money(rng.between(5, 200) * 10000)
        email = None if i % 7 == 0 else "cliente%03d@example.com" % i
        clientes.append((i, name, kind, status, city, uf, since, limit, 1 + i % 5, email, doc))
    rows["CLIENTES"] = clientes

    pedidos, itens = [], []
    first_day = dt.date(2025, 1, 2)
    for n in range(1, 151):
        cli = clientes[rng.between(0, len(clientes) - 1)]
        day = first_day + dt.timedelta(days=(n * 2 + rng.between(0, 3)))
        delivered = dt.datetime(day.year, day.month, day.day, 8 + rng.between(0, 9),
                                rng.pick([0, 15, 30, 45]), 0) + dt.timedelta(days=rng.between(1, 6))
        status = "C" if n % 13 == 0 else ("A" if n > 140 else "F")
        total = 0
        used = set()
        for item in range(1, rng.between(1, 5) + 1):
            prod = produtos[rng.between(0, len(produtos) - 1)]
            while prod[0] in used:
                prod = produtos[(produtos.index(prod) + 1) % len(produtos)]
            used.add(prod[0])
            if prod[3] == "KG":
                qty = rng.between(500, 10000)          # thousandths of a kilogram
            else:
                qty = rng.between(1, 24) * 1000
            price = prod[4].units
            value = qty * price // 1000
            total += value
            itens.append((n, item, prod[0], Money(qty, 3), Money(price), Money(value)))
        note = None
        if n % 11 == 0:
            note = "Entregar no endereço de cobrança; cliente pediu 'urgência'"
        pedidos.append((n, cli[0], cli[8], day, None if status == "A" else delivered, status,
                        Money(total), note))
    rows["PEDIDOS"] = pedidos
    rows["ITENS"] = itens

    estoque = []
    for f in filiais:
        for p in produtos:
            estoque.append((f[0], p[0], Money(rng.between(0, 500) * 1000, 3)))
    rows["ESTOQUE"] = estoque

    metas = []
    for f in filiais:
        for month in range(1, 13):
            metas.append((f[0], 202500 + month, Money(rng.between(200, 900) * 10000)))
    rows["TP0001"] = metas
    return rows


# --------------------------------------------------------------- dictionary
# (code, NOMTAB, PATH, GERAL, FILBAS, ID_UNI, EXPQUO, OBSERV)
DICT_TABLES = [
    ("FIL", "Filiais", "FILIAIS", "F", None, "CODFIL", "T", None),
    ("CLI", "Clientes", "CLIENTES", "T", None, "CODCLI", "T", "Cadastro de clientes da empresa."),
    ("PRO", "Produtos", "PRODUTOS", "T", "PRO.ATIVO = 'T'", "CODPRO", "T", None),
    ("PED", "Pedidos de Venda", "PEDIDOS", "T", None, "NUMPED", "T", "Pedidos de venda.\nUm pedido por cliente e filial."),
    ("ITE", "Itens de Pedido", "ITENS", "T", None, "NUMPED,NUMITE", "T", None),
    ("EST", "Estoque", "ESTOQUE", "F", None, "CODFIL,CODPRO", "F", None),
    # Described only in TP_LAY, which the workstation reads on Oracle and
    # PostgreSQL: not offered as a starting table.
    ("MET", "Metas de Venda", "TP0001", "F", None, "CODFIL,ANOMES", "F", None),
]

GROUPS = {
    # code: [(CODGRU, DESGRU)] besides "--" (no description), "01" and "99"
    "FIL": [],
    "CLI": [("02", "Crédito")],
    "PRO": [("02", "Preços")],
    "PED": [("02", "Datas"), ("03", "Valores")],
    "ITE": [("02", "Valores")],
    "EST": [],
    "MET": [],
}

# Columns: (code, group, caption, NOMCPO, EXPRES, TIPCPO, TAMCPO, NUMDEC, TIPDAD, TIPFIL, TOTALIZADO,
#           TIP_LGPD, DESCPO, list=(ARQLIS, CODLIS, DESLIS) or None)
DICT_COLUMNS = [
    ("FIL", "01", "Código da Filial", "CODFIL", "FIL.CODFIL", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("FIL", "01", "Nome da Filial", "NOMFIL", "FIL.NOMFIL", "A", 40, 0, "A", "L", "F", "D", None, None),
    ("FIL", "01", "Cidade", "CIDADE", "FIL.CIDADE", "A", 40, 0, "A", "A", "F", "D", None, None),
    ("FIL", "01", "UF", "UF", "FIL.UF", "A", 2, 0, "A", "A", "F", "D", None, None),
    ("FIL", "99", "Região", "REGIAO", "FIL.REGIAO", "A", 1, 0, "A", "D", "F", "D", None, None),

    ("CLI", "01", "Código do Cliente", "CODCLI", "CLI.CODCLI", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("CLI", "01", "Nome do Cliente", "NOMCLI", "CLI.NOMCLI", "A", 60, 0, "A", "L", "F", "P",
     "Nome ou razão social do cliente", None),
    ("CLI", "01", "Tipo de Pessoa", "TIPPES", "CLI.TIPPES", "A", 1, 0, "A", "D", "F", "D", None, None),
    ("CLI", "01", "Situação", "SITUAC", "CLI.SITUAC", "S", 4, 0, "N", "D", "F", "D", None, None),
    ("CLI", "01", "Cidade", "CIDADE", "CLI.CIDADE", "A", 40, 0, "A", "A", "F", "D", None, None),
    ("CLI", "01", "UF", "UF", "CLI.UF", "A", 2, 0, "A", "A", "F", "D", None, None),
    ("CLI", "01", "E-mail", "EMAIL", "CLI.EMAIL", "A", 80, 0, "A", "A", "F", "P", None, None),
    ("CLI", "01", "CPF/CNPJ", "DOCUME", "CLI.DOCUME", "A", 18, 0, "A", "A", "F", "P", None, None),
    ("CLI", "02", "Data de Cadastro", "DATCAD", "CLI.DATCAD", "D", 10, 0, "D", "I", "F", "D", None, None),
    ("CLI", "02", "Limite de Crédito", "LIMCRE", "CLI.LIMCRE", "F", 12, 2, "N", "I", "T", "D", None, None),
    ("CLI", "99", "Filial", "CODFIL", "CLI.CODFIL", "N", 9, 0, "N", "V", "F", "D", None,
     ("FIL", "FIL.CODFIL = CLI.CODFIL", "FIL.NOMFIL")),

    ("PRO", "01", "Código do Produto", "CODPRO", "PRO.CODPRO", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("PRO", "01", "Descrição do Produto", "DESPRO", "PRO.DESPRO", "A", 60, 0, "A", "L", "F", "D", None, None),
    ("PRO", "01", "Categoria", "CATEGO", "PRO.CATEGO", "A", 3, 0, "A", "D", "F", "D", None, None),
    ("PRO", "01", "Unidade", "UNIDAD", "PRO.UNIDAD", "A", 2, 0, "A", "A", "F", "D", None, None),
    ("PRO", "01", "Ativo", "ATIVO", "PRO.ATIVO", "L", 1, 0, "A", "Y", "F", "D", None, None),
    ("PRO", "02", "Preço de Venda", "PRECO", "PRO.PRECO", "F", 12, 2, "N", "I", "F", "D", None, None),
    ("PRO", "02", "Custo", "CUSTO", "PRO.CUSTO", "F", 12, 2, "N", "I", "F", "D", None, None),

    ("PED", "01", "Número do Pedido", "NUMPED", "PED.NUMPED", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("PED", "01", "Cliente", "CODCLI", "PED.CODCLI", "N", 9, 0, "N", "V", "F", "D", None,
     ("CLI", "CLI.CODCLI = PED.CODCLI", "CLI.NOMCLI")),
    ("PED", "01", "Filial", "CODFIL", "PED.CODFIL", "N", 9, 0, "N", "V", "F", "D", None,
     ("FIL", "FIL.CODFIL = PED.CODFIL", "FIL.NOMFIL")),
    ("PED", "01", "Situação do Pedido", "STATUS", "PED.STATUS", "A", 1, 0, "A", "D", "F", "D", None, None),
    ("PED", "02", "Data do Pedido", "DATPED", "PED.DATPED", "D", 10, 0, "D", "I", "F", "D", None, None),
    ("PED", "02", "Entrega", "DATENT", "PED.DATENT", "@", 19, 0, "@", "I", "F", "D", None, None),
    ("PED", "03", "Valor Total", "VALTOT", "PED.VALTOT", "F", 12, 2, "N", "I", "T", "D", None, None),
    ("PED", "99", "Observação", "OBSERV", "PED.OBSERV", "A", 200, 0, "A", "A", "F", "D", None, None),

    ("ITE", "01", "Número do Pedido", "NUMPED", "ITE.NUMPED", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("ITE", "01", "Item", "NUMITE", "ITE.NUMITE", "S", 4, 0, "N", None, "F", "D", None, None),
    ("ITE", "01", "Produto", "CODPRO", "ITE.CODPRO", "N", 9, 0, "N", "V", "F", "D", None,
     ("PRO", "PRO.CODPRO = ITE.CODPRO", "PRO.DESPRO")),
    ("ITE", "02", "Quantidade", "QTDITE", "ITE.QTDITE", "F", 12, 3, "N", "I", "T", "D", None, None),
    ("ITE", "02", "Valor Unitário", "VALUNI", "ITE.VALUNI", "F", 12, 2, "N", "I", "F", "D", None, None),
    ("ITE", "02", "Valor do Item", "VALTOT", "ITE.VALTOT", "F", 12, 2, "N", "I", "T", "D", None, None),
    ("ITE", "02", "Valor Bruto", "VALBRU", "ITE.QTDITE * ITE.VALUNI", "F", 14, 2, "N", None, "T", "D",
     "Quantidade vezes valor unitário", None),

    ("EST", "01", "Filial", "CODFIL", "EST.CODFIL", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("EST", "01", "Produto", "CODPRO", "EST.CODPRO", "N", 9, 0, "N", "I", "F", "D", None, None),
    ("EST", "99", "Quantidade em Estoque", "QTDEST", "EST.QTDEST", "F", 12, 3, "N", "I", "T", "D", None, None),
]

# Columns of the installation's own table TP0001, kept in TP_LAY:
# (CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, TIPFIL, OMBRIX, TIPDAD, PODNUL, DESCPO)
TP_LAY_ROWS = [
    ("MET", "01", 10, "Filial", 9, "CODFIL", "N", 0, "I", "F", "N", "F", None),
    ("MET", "01", 20, "Ano e Mês", 6, "ANOMES", "N", 0, "I", "F", "N", "F", "Ano e mês no formato AAAAMM"),
    ("MET", "01", 30, "Meta de Venda", 12, "VALMET", "F", 2, "I", "T", "N", "T", None),
]

# Domains: (CODARQ, NOMCPO, kind 'I'/'C'/'S', [(code, description)])
DOMAINS = [
    ("FIL", "REGIAO", "C", [("C", "Centro-Oeste"), ("D", "Sudeste"), ("E", "Nordeste"), ("N", "Norte"), ("S", "Sul")]),
    ("CLI", "TIPPES", "C", [("F", "Pessoa Física"), ("J", "Pessoa Jurídica")]),
    ("CLI", "SITUAC", "I", [(1, "Ativo"), (2, "Inativo"), (3, "Bloqueado")]),
    ("PRO", "CATEGO", "S", [("ALI", "Alimentos"), ("BEB", "Bebidas"), ("ELE", "Eletrônicos"),
                            ("LIM", "Limpeza"), ("PAP", "Papelaria")]),
    ("PED", "STATUS", "C", [("A", "Aberto"), ("C", "Cancelado"), ("F", "Faturado")]),
]

# Relations: (CODORI, RELORI, CODDES, RELDES, RELNXN, REL_ON, FILTRO, PROPOR, RELON_DES)
RELATIONS = [
    ("CLI", "1", "PED", "0N", None, "CLI.CODCLI = PED.CODCLI", None, None, None),
    ("PED", "N", "CLI", "1", None, "PED.CODCLI = CLI.CODCLI", None, None, None),
    ("PED", "1", "ITE", "N", None, "PED.NUMPED = ITE.NUMPED", None, "ITE.VALTOT / PED.VALTOT", None),
    ("ITE", "N", "PED", "1", None, "ITE.NUMPED = PED.NUMPED", None, None, None),
    ("PRO", "1", "ITE", "0N", None, "PRO.CODPRO = ITE.CODPRO", None, None, None),
    ("ITE", "N", "PRO", "1", None, "ITE.CODPRO = PRO.CODPRO", None, None, None),
    ("FIL", "1", "CLI", "0N", None, "FIL.CODFIL = CLI.CODFIL", None, None, None),
    ("CLI", "N", "FIL", "1", None, "CLI.CODFIL = FIL.CODFIL", None, None, None),
    ("FIL", "1", "PED", "0N", None, "FIL.CODFIL = PED.CODFIL", "PED.STATUS <> 'C'", None, None),
    ("PED", "N", "FIL", "1", None, "PED.CODFIL = FIL.CODFIL", None, None, None),
    ("FIL", "N", "PRO", "N", "EST", "FIL.CODFIL = EST.CODFIL", None, None, "EST.CODPRO = PRO.CODPRO"),
    ("FIL", "1", "MET", "0N", None, "FIL.CODFIL = MET.CODFIL", None, None, None),
]

TASKS = [
    # TITTAR, NOMCON, DATHOR, AGENDA, REPETE, weekdays (Mon..Sun), FORSAL, SALVAR, FORMAI, E_MAIL, owner
    ("Vendas do dia", "Exemplos/Pedidos de venda.QVF", dt.datetime(2026, 1, 5, 7, 0, 0), 0, 1, "FFFFFFF", "A",
     "Relatorios/VendasDia.pdf", "A", "gerencia@aurora.example", ("001", "002")),
    ("Estoque semanal", "Exemplos/Clientes por UF.QVF", dt.datetime(2026, 1, 5, 6, 30, 0), 1, 1, "TFFFFFF", "T",
     "Relatorios/Estoque.txt", "E", "compras@aurora.example\nestoque@aurora.example", ("001", "003")),
]


def dictionary_rows(generation):
    rows = {}
    rows["OX_ARQ"] = [
        ("CODTAB", "CODFIS", "NOMTAB", "PATH", "GERAL", "FILBAS", "APELID", "FORMUL", "OBSERV", "ID_UNI", "EXPQUO"),
        [(c, c, n, p, g, f, "OMBRIX", "T", o, u, e) for (c, n, p, g, f, u, e, o) in DICT_TABLES]]
    gru = []
    for code, _, _, _, _, _, _, _ in DICT_TABLES:
        gru.append((code, "--", None))
        gru.append((code, "01", "Identificação"))
        gru.extend((code, g, d) for g, d in GROUPS[code])
        gru.append((code, "99", "Outros"))
    rows["OX_GRU"] = (("CODTAB", "CODGRU", "DESGRU"), gru)

    numdom = max(len(d) for _, _, _, vals in DOMAINS for _, d in vals)
    lay = []
    seq = {}
    for (code, grp, caption, name, expr, tipcpo, size, dec, tipdad, tipfil, total, lgpd, desc, lst) in DICT_COLUMNS:
        seq[(code, grp)] = seq.get((code, grp), 0) + 10
        arqlis, codlis, deslis = lst if lst else (None, None, None)
        is_dom = tipfil == "D"
        lay.append((code, grp, Money(seq[(code, grp)] * 100), caption, name, expr, tipcpo, Money(size * 100),
                    Money(dec * 100), tipdad, tipfil, total, lgpd, desc, arqlis, codlis, deslis,
                    Money(numdom * 100) if is_dom else None, "T" if is_dom else "F"))
    rows["OX_LAY"] = (("CODTAB", "CODGRU", "SEQUEN", "NOMUSU", "NOMCPO", "EXPRES", "TIPCPO", "TAMCPO",
                       "NUMDEC", "TIPDAD", "TIPFIL", "TOTALIZADO", "TIP_LGPD", "DESCPO", "ARQLIS", "CODLIS",
                       "DESLIS", "NUMDOM", "OUJOIN"), lay)

    dom = []
    for codarq, nomcpo, kind, vals in DOMAINS:
        for order, (code, desc) in enumerate(vals, start=1):
            codint = code if kind == "I" else 0
            codchr = code if kind == "C" else " "
            codstr = code if kind == "S" else " "
            dom.append((codarq, nomcpo, codint, codchr, codstr, desc, order, "F"))
    rows["OX_DOM"] = (("CODARQ", "NOMCPO", "CODINT", "CODCHR", "CODSTR", "DESDOM", "SEQUEN", "ESTREL"), dom)

    rows["OX_SQL"] = (("CODORI", "RELORI", "CODDES", "RELDES", "RELNXN", "REL_ON", "FILTRO", "PROPOR",
                       "RELON_DES"), RELATIONS)
    rows["TP_LAY"] = (("CODTAB", "CODGRU", "SEQUEN", "NOMUSU", "TAMCPO", "NOMCPO", "TIPCPO", "NUMDEC",
                       "TIPFIL", "OMBRIX", "TIPDAD", "PODNUL", "DESCPO"),
                      [(r[0], r[1], Money(r[2] * 100), r[3], Money(r[4] * 100), r[5], r[6], Money(r[7] * 100))
                       + r[8:] for r in TP_LAY_ROWS])
    rows["OX_IDF"] = (("CODLOJ", "VERMET", "VERBAS", "DATCAR"),
                      [("001", Money(10000, 4), 240, dt.datetime(2026, 1, 1, 0, 0, 0))])
    rows["OX_CFG"] = (("NOMEMP", "IMGFIL", "PATH_ARQUIVOS"), [("Comercial Aurora Ltda.", None, None)])
    rows["TD_FIL"] = (("CODFIL", "IMGFIL"), [("001", None)])
    rows["TD_SET"] = (("DESSET",), [(s,) for s in SECTORS])

    pw_col = "SENHA" if generation == "A" else "CSENHA"
    usu = []
    for (fil, cod, ape, nome, pw, usa, edi, age, usc, filsup, codsup, codset, mail) in USERS:
        digest = criptograr(pw.upper()) if generation == "A" else md5_upper(pw)
        usu.append((fil, cod, ape, nome, digest, usa, edi, age, usc, "Formatos/" + ape, mail, filsup, codsup,
                    codset))
    rows["OX_USU"] = (("FILUSU", "CODUSU", "APEUSU", "NOMUSU", pw_col, "USAQVB", "EDIQVB", "AGEQVB", "USAQVC",
                       "PATQVB", "E_MAIL", "FILSUP", "CODSUP", "CODSET"), usu)

    tar = []
    for (title, fmt, when, agenda, repeat, week, forsal, salvar, formai, mail, owner) in TASKS:
        tar.append(("", title, fmt, when, 0, agenda, repeat) + tuple(week) +
                   (0, 1, 1, 2) + tuple("T" * 12) + ("T", "F", "F", forsal, salvar, None, 1, formai, mail, "F",
                                                     None) + owner)
    rows["OX_TAR"] = (("CODFIL", "TITTAR", "NOMCON", "DATHOR", "FLGEST", "AGENDA", "REPETE",
                       "SEGFEI", "TERFEI", "QUAFEI", "QUIFEI", "SEXFEI", "SABFEI", "DOMFEI",
                       "TIPMES", "DIAMES", "SEMANA", "DIASEM",
                       "MESJAN", "MESFEV", "MESMAR", "MESABR", "MESMAI", "MESJUN", "MESJUL", "MESAGO",
                       "MESSET", "MESOUT", "MESNOV", "MESDEZ",
                       "CONSUL", "DECISO", "EXPSAC", "FORSAL", "SALVAR", "IMPRIM", "NUMCOP", "FORMAI", "E_MAIL",
                       "LNKANX", "EMAERR", "FILUSU", "CODUSU"), tar)
    return rows


# ----------------------------------------------------------------- rendering
def literal(value, server):
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        raise TypeError("flags are texts")
    if isinstance(value, (int, Money)):
        return str(value)
    if isinstance(value, dt.datetime):
        text = value.strftime("%Y-%m-%d %H:%M:%S")
        if server == "oracle":
            return "TIMESTAMP '%s'" % text
        if server == "sqlserver":
            return "'%s'" % value.strftime("%Y-%m-%dT%H:%M:%S")
        return "'%s'" % text
    if isinstance(value, dt.date):
        if server == "oracle":
            return "DATE '%s'" % value.isoformat()
        if server == "sqlserver":
            return "'%s'" % value.strftime("%Y%m%d")
        return "'%s'" % value.isoformat()
    text = str(value)
    if server == "mariadb":
        text = text.replace("\\", "\\\\")
    text = text.replace("'", "''")
    if server == "sqlserver":
        return "N'%s'" % text
    return "'%s'" % text


def column_type(kind, server):
    if kind == "I":
        return {"oracle": "NUMBER(10)"}.get(server, "INTEGER")
    if kind == "D":
        return "DATE"
    if kind == "T":
        return {"oracle": "DATE", "mariadb": "DATETIME", "sqlserver": "DATETIME"}.get(server, "TIMESTAMP")
    if kind[0] == "V":
        return ("VARCHAR2(%s)" if server == "oracle" else "VARCHAR(%s)") % kind[1:]
    if kind[0] == "C":
        # Firebird: a CHAR(n) of UTF8 comes back padded to 4n bytes.
        return ("VARCHAR(%s)" if server == "firebird" else "CHAR(%s)") % kind[1:]
    if kind[0] == "N":
        return ("NUMBER(%s)" if server == "oracle" else "DECIMAL(%s)" if server == "mariadb"
                else "NUMERIC(%s)") % kind[1:]
    raise ValueError(kind)


def company_ddl(server):
    out = []
    for name, cols, pk, fks in COMPANY_TABLES:
        lines = ["    %-6s %s" % (c, column_type(t, server)) + (" NOT NULL" if c in pk else "") for c, t in cols]
        lines.append("    CONSTRAINT %s_PK PRIMARY KEY (%s)" % (name, ", ".join(pk)))
        for col, ref, refcol in fks:
            lines.append("    CONSTRAINT %s_%s_FK FOREIGN KEY (%s) REFERENCES %s (%s)" % (name, col, col, ref, refcol))
        # The company's texts compare with accents, as on PostgreSQL (C.UTF-8) and Firebird
        # (UTF8): "Ç" is not "C". The dictionary keeps the database's collation.
        tail = " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin" if server == "mariadb" else ""
        out.append("CREATE TABLE %s (\n%s\n)%s;" % (name, ",\n".join(lines), tail))
    return "\n\n".join(out) + "\n"


def inserts(table, columns, rows, server):
    head = "INSERT INTO %s (%s) VALUES (" % (table, ", ".join(columns))
    return "".join(head + ", ".join(literal(v, server) for v in row) + ");\n" for row in rows)


def password_column(server, generation):
    """The column of OX_USU that tells the password generation apart."""
    if generation == "A":
        column = "SENHA VARCHAR2(200)" if server == "oracle" else "SENHA VARCHAR(200)"
    else:
        # Firebird: a CHAR(n) of UTF8 comes back padded to 4n bytes.
        column = "CSENHA VARCHAR(32)" if server == "firebird" else "CSENHA CHAR(32)"
    if server == "oracle":
        return "ALTER TABLE OX_USU ADD (%s);\n" % column
    return "ALTER TABLE OX_USU ADD %s;\n" % column


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def build(server, generation):
    parts = []
    parts.append("-- Ombrix sample database, %s, password generation %s (%s).\n"
                 "-- Written by sample/build_sql.py.\n"
                 % (server, generation, "OX_USU.SENHA" if generation == "A" else "OX_USU.CSENHA"))
    if server == "oracle":
        parts.append("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS';\n")
    parts.append(read(os.path.join(HERE, server, "schema.sql")))
    parts.append(password_column(server, generation))
    if generation == "B":
        parts.append(read(os.path.join(HERE, server, "cargapersonalizado.sql")))
    parts.append("\n-- Sample company\n")
    parts.append(company_ddl(server))

    body = []
    company = company_rows()
    for name, cols, _, _ in COMPANY_TABLES:
        body.append(inserts(name, [c for c, _ in cols], company[name], server))
    for table, (cols, rows) in dictionary_rows(generation).items():
        body.append(inserts(table, cols, rows, server))
    data = "".join(body)
    if server == "postgresql":
        parts.append("\nBEGIN;\n" + data + "COMMIT;\n")
    elif server == "mariadb":
        parts.append("\nSTART TRANSACTION;\n" + data + "COMMIT;\n")
    elif server == "sqlserver":
        parts.append("\nBEGIN TRANSACTION;\n" + data + "COMMIT;\n")
    else:
        parts.append("\n" + data + "COMMIT;\n")
    return "\n".join(parts)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--server", required=True, choices=SERVERS)
    ap.add_argument("--generation", required=True, choices=("A", "B"))
    args = ap.parse_args(argv)
    sys.stdout.write(build(args.server, args.generation))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
