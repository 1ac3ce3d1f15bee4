#!/usr/bin/env python3
"""Checks of Quilvo's tray in a running desktop shell, as a person meets it.

Run by scripts/lib/desktops/rodar with DISPLAY, the session bus, QUILVO (the
executable), QUILVO_PID, SHELL_NOME, BORDA (top or bottom), BARRA_INICIAL
(clara or escura), SERVIDOR_URL (the stand-in local server), AVISOS and
AVISOS_NOME (the shell's own notification server: a pattern of its command
line and the name it gives) and FOTOS (where screenshots go) set; the
shell's light/dark switch is `bash -c 'source <helper>; barra_clara'`. Each
check is one function registered with @checagem, run in order; each prints
one line "ok|FALHOU <shell> <name>: <figures>" and the run ends with the plain
"N passed, N failed" line.
"""
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

from PIL import Image

SHELL = os.environ["SHELL_NOME"]
FOTOS = os.environ["FOTOS"]
QUILVO = os.environ["QUILVO"]
BORDA = os.environ.get("BORDA", "top")
AJUDANTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), SHELL)
TITULO_PAINEL = "Quilvo · bandeja"
TITULO_JANELA = "Quilvo"
CONTRASTE_MINIMO = 3.0  # icons and other non-text shapes (WCAG 1.4.11)

CHECAGENS = []
estado = {"foto": 0}


def checagem(f):
    CHECAGENS.append(f)
    return f


class Falha(Exception):
    pass


def rodar(*args, entrada=None, ok=(0,)):
    r = subprocess.run(args, capture_output=True, text=True, input=entrada)
    if r.returncode not in ok:
        raise Falha(f"{' '.join(args)}: {r.stderr.strip() or r.returncode}")
    return r.stdout


def foto(nome):
    estado["foto"] += 1
    caminho = os.path.join(FOTOS, f"{estado['foto']:02d}-{nome}.png")
    rodar("import", "-window", "root", caminho)
    return caminho, Image.open(caminho).convert("RGB")


def esperar(cond, segundos=10, passo=0.2):
    fim = time.time() + segundos
    while time.time() < fim:
        v = cond()
        if v:
            return v
        time.sleep(passo)
    return cond()


def trocar_barra(qual):
    rodar("bash", "-c", f'source "{AJUDANTE}"; barra_{qual}')


# --- geometry from the X server ---------------------------------------------

def tamanho_da_tela():
    m = re.search(r"dimensions:\s+(\d+)x(\d+)", rodar("xdpyinfo"))
    return int(m.group(1)), int(m.group(2))


def area_util():
    """_NET_WORKAREA of the first desktop: (x, y, w, h)."""
    saida = rodar("xprop", "-root", "_NET_WORKAREA")
    n = [int(v) for v in re.findall(r"\d+", saida.split("=", 1)[-1])]
    return tuple(n[:4]) if len(n) >= 4 else (0, 0) + tamanho_da_tela()


def faixa_da_barra():
    """The bar's rows: between the usable area and the screen's edge."""
    x, y, w, h = area_util()
    _, altura = tamanho_da_tela()
    if BORDA == "top":
        return 0, y - 1 if y > 0 else 40
    fundo = y + h
    return (fundo, altura - 1) if fundo < altura else (altura - 48, altura - 1)


def janelas(titulo, visiveis=True):
    args = ["xdotool", "search"]
    if visiveis:
        args.append("--onlyvisible")
    args += ["--name", "^" + re.escape(titulo) + "$"]
    return [int(w) for w in rodar(*args, ok=(0, 1)).split()]


def geometria(janela):
    saida = rodar("xdotool", "getwindowgeometry", "--shell", str(janela))
    g = dict(l.split("=", 1) for l in saida.split() if "=" in l)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def painel_aberto():
    ws = janelas(TITULO_PAINEL)
    return geometria(ws[0]) if ws else None


def clicar(x, y, botao=1):
    rodar("xdotool", "mousemove", str(x), str(y), "sleep", "0.1", "click", str(botao))


# --- colours ------------------------------------------------------------------

def luminancia(c):
    def canal(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = c
    return 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b)


def contraste(a, b):
    la, lb = luminancia(a), luminancia(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def verde(c):
    r, g, b = c
    return g > 110 and g > r + 50 and g > b + 30


def achar_icone(img):
    """The icon's square: the green activity badge sits in its lower right
    corner and is a bit under half its side. None when not on the bar."""
    y0, y1 = faixa_da_barra()
    largura = img.width
    px = img.load()
    pontos = [(x, y) for y in range(max(0, y0), min(img.height, y1 + 1)) for x in range(largura)
              if verde(px[x, y])]
    if len(pontos) < 4:
        return None
    # Green clusters (other icons may be green too): the badge is a small
    # round one, and trays sit at the far end of the bar: the rightmost.
    resto = set(pontos)
    grupos = []
    while resto:
        semente = resto.pop()
        grupo, fila = [semente], [semente]
        while fila:
            cx, cy = fila.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    v = (cx + dx, cy + dy)
                    if v in resto:
                        resto.remove(v)
                        grupo.append(v)
                        fila.append(v)
        xs = [p[0] for p in grupo]
        ys = [p[1] for p in grupo]
        w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        if len(grupo) >= 4 and w <= 24 and h <= 24 and 0.6 <= w / h <= 1.6:
            grupos.append((min(xs), max(xs), min(ys), max(ys)))
    if not grupos:
        return None
    bx0, bx1, by0, by1 = max(grupos, key=lambda g: g[1])
    lado = max(bx1 - bx0 + 1, by1 - by0 + 1) / 0.46
    lado = int(round(lado))
    return (bx1 - lado + 1, by1 - lado + 1, lado, lado)


def achar_icone_em_repouso(nome):
    """The icon from two screenshots half a second apart, the smaller badge
    of the two: a glow (after each status poll) makes the badge bigger."""
    achados = []
    for _ in range(2):
        caminho, img = foto(nome)
        icone = achar_icone(img)
        if icone:
            achados.append((icone[2], caminho, img, icone))
        time.sleep(0.5)
    return min(achados, key=lambda a: a[0])[1:] if achados else None


def cor_da_barra(img, icone):
    """The commonest colour along the bar, off the icon."""
    y0, y1 = faixa_da_barra()
    x, y, w, h = icone
    contagem = {}
    px = img.load()
    linha = min(max(y0 + 2, y + h // 2), y1 - 2)
    for yy in (linha - 2, linha, linha + 2):
        for xx in range(0, img.width, 2):
            if x - 4 <= xx <= x + w + 4:
                continue
            c = px[xx, yy]
            contagem[c] = contagem.get(c, 0) + 1
    return max(contagem, key=contagem.get)


def contraste_do_logo(img, icone, barra):
    """The logo's colour against the bar: the strongest 10 % of the logo's
    (non-green) pixels in the icon's square."""
    x, y, w, h = icone
    px = img.load()
    valores = []
    for yy in range(max(0, y), min(img.height, y + h)):
        for xx in range(max(0, x), min(img.width, x + w)):
            c = px[xx, yy]
            if verde(c):
                continue
            valores.append((contraste(c, barra), c))
    if not valores:
        return 1.0, barra
    valores.sort()
    topo = valores[int(len(valores) * 0.9):]
    mediano = topo[len(topo) // 2]
    return mediano


def medir_contraste(nome):
    achado = esperar(lambda: achar_icone_em_repouso(nome), 10, 0.5)
    if not achado:
        raise Falha(f"icon not found on the bar ({nome})")
    caminho, img, icone = achado
    barra = cor_da_barra(img, icone)
    razao, logo = contraste_do_logo(img, icone, barra)
    texto = f"bar {barra} logo {logo} contrast {razao:.1f}:1, icon {icone[2]} px at {icone[0]},{icone[1]}"
    if razao < CONTRASTE_MINIMO:
        raise Falha(texto + f" (below {CONTRASTE_MINIMO}:1; {os.path.basename(caminho)})")
    return texto


# --- the checks ---------------------------------------------------------------

@checagem
def icone_registrado_e_visivel():
    def registrado():
        saida = rodar("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                      "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                      "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems", ok=(0, 1))
        return re.search(r"StatusNotifierItem-%s-" % os.environ["QUILVO_PID"], saida)
    if not esperar(registrado, 30, 0.5):
        raise Falha("Quilvo's StatusNotifierItem never registered with the watcher")
    achado = esperar(lambda: achar_icone_em_repouso("icone"), 30, 1)
    if not achado:
        raise Falha("registered, but no icon on the bar")
    icone = achado[2]
    estado["icone"] = icone
    return f"registered; icon {icone[2]} px at {icone[0]},{icone[1]}"


@checagem
def contraste_antes_da_janela():
    return medir_contraste(f"barra-{os.environ.get('BARRA_INICIAL', 'clara')}-antes-da-janela")


@checagem
def um_clique_abre_o_painel_junto_ao_icone():
    x, y, w, h = estado["icone"]
    _, antes = foto("antes-do-painel")
    clicar(x + w // 2, y + h // 2)
    g = esperar(painel_aberto, 10)
    if not g:
        raise Falha("one click on the icon did not open the panel")
    time.sleep(0.4)
    caminho, depois = foto("painel-aberto")
    px, py, pw, ph = g
    # The rounded corners show what is behind them, with a compositor or
    # without one (the window is shaped), never a black square.
    cantos = [(px + 1, py + 1), (px + pw - 2, py + 1), (px + 1, py + ph - 2), (px + pw - 2, py + ph - 2)]
    if any(antes.getpixel(c) != depois.getpixel(c) for c in cantos):
        raise Falha(f"the panel's corners hide what is behind them ({os.path.basename(caminho)})")
    ux, uy, uw, uh = area_util()
    if BORDA == "top":
        distancia = py - (y + h)      # from the icon's drawing
        da_barra = py - uy            # from the bar's edge
    else:
        distancia = y - (py + ph)
        da_barra = (uy + uh) - (py + ph)
    centro = x + w // 2
    texto = (f"panel {pw}x{ph} at {px},{py}; {distancia} px from the icon's drawing, "
             f"{da_barra} px from the bar's edge; icon centre x {centro}")
    if not (0 <= da_barra <= 6):
        raise Falha(texto + " (expected 5 px from the bar)")
    if not (px <= centro <= px + pw):
        raise Falha(texto + " (not under the icon)")
    return texto


@checagem
def clique_na_area_de_trabalho_fecha():
    if not painel_aberto():
        raise Falha("panel not open before the click")
    ux, uy, uw, uh = area_util()
    clicar(ux + uw // 4, uy + uh * 3 // 4)
    if esperar(lambda: not painel_aberto(), 5):
        return "closed"
    foto("painel-nao-fechou")
    raise Falha("a click on the desktop left the panel open")


@checagem
def clique_num_vazio_da_barra_fecha():
    x, y, w, h = estado["icone"]
    clicar(x + w // 2, y + h // 2)
    if not esperar(painel_aberto, 10):
        raise Falha("the icon did not open the panel again")
    time.sleep(0.5)
    y0, y1 = faixa_da_barra()
    largura, _ = tamanho_da_tela()
    # A third of the way along the bar: past the menu and task buttons.
    clicar(largura * 2 // 5, (y0 + y1) // 2)
    if esperar(lambda: not painel_aberto(), 5):
        return "closed"
    foto("painel-nao-fechou-na-barra")
    painel = janelas(TITULO_PAINEL)
    if painel:
        rodar("xdotool", "key", "--window", str(painel[0]), "Escape", ok=(0, 1))
    raise Falha("a click on an empty spot of the bar left the panel open")


def mudancas(a, b, caixa):
    """How many pixels differ between two screenshots inside `caixa`."""
    x0, y0, x1, y1 = caixa
    pa, pb = a.load(), b.load()
    return sum(1 for y in range(max(0, y0), min(a.height, y1)) for x in range(max(0, x0), min(a.width, x1))
               if pa[x, y] != pb[x, y])


@checagem
def clique_secundario_mostra_o_menu():
    time.sleep(0.5)
    x, y, w, h = estado["icone"]
    _, antes = foto("antes-do-menu")
    clicar(x + w // 2, y + h // 2, 3)
    time.sleep(1.0)
    caminho, depois = foto("menu")
    # The menu drops from the icon: our own window, or the host's menu of
    # our exported items (XFCE, GNOME).
    caixa = (x - 250, y + h, x + w + 250, y + h + 200) if BORDA == "top" else (x - 250, y - 200, x + w + 250, y)
    mudou = mudancas(antes, depois, caixa)
    abriu_o_painel = painel_aberto()
    rodar("xdotool", "key", "Escape")
    time.sleep(0.5)
    if abriu_o_painel:
        raise Falha(f"the secondary click opened the panel instead of the menu ({os.path.basename(caminho)})")
    if mudou < 1500:
        raise Falha(f"no menu by the icon ({mudou} pixels changed; {os.path.basename(caminho)})")
    return f"a menu by the icon ({mudou} pixels changed next to it)"


# --- notifications -------------------------------------------------------------

def barramento(metodo, *args, destino="org.freedesktop.DBus", caminho="/org/freedesktop/DBus",
               interface="org.freedesktop.DBus", ok=(0,)):
    return rodar("dbus-send", "--session", "--print-reply", f"--dest={destino}", caminho,
                 f"{interface}.{metodo}", *args, ok=ok)


def pid_da_conexao(nome):
    saida = barramento("GetConnectionUnixProcessID", f"string:{nome}")
    return int(re.search(r"uint32 (\d+)", saida).group(1))


def linha_de_comando(pid):
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            return " ".join(os.path.basename(p) for p in f.read().split("\0") if p)
    except OSError:
        return "?"


def mensagens_do_monitor(texto):
    """dbus-monitor's output as (header, body lines) per message."""
    msgs = []
    for linha in texto.splitlines():
        if linha and not linha[0].isspace():
            msgs.append((linha, []))
        elif msgs:
            msgs[-1][1].append(linha.strip())
    return msgs


def campo(cabecalho, nome):
    m = re.search(r"\b%s=([^ ;]+)" % nome, cabecalho)
    return m.group(1) if m else None


@checagem
def notificacao_chega_ao_servidor_do_shell():
    """A real notification through the real path: the local server comes back
    on a new build, the next status poll sees it and Quilvo says so. The
    Notify call is watched on the session bus: it must come from Quilvo and
    be answered (a return, not an error) by the shell's own server."""
    dono = barramento("GetNameOwner", "string:org.freedesktop.Notifications", ok=(0, 1))
    m = re.search(r'string "([^"]+)"', dono)
    if not m:
        raise Falha("nobody serves org.freedesktop.Notifications on the session bus")
    dono = m.group(1)
    quem = linha_de_comando(pid_da_conexao(dono))
    info = barramento("GetServerInformation", destino="org.freedesktop.Notifications",
                      caminho="/org/freedesktop/Notifications", interface="org.freedesktop.Notifications")
    nome_do_servidor = (re.findall(r'string "([^"]*)"', info) or ["?"])[0]
    if not re.search(os.environ["AVISOS"], quem) or nome_do_servidor != os.environ["AVISOS_NOME"]:
        raise Falha(f"org.freedesktop.Notifications is served by {quem} (\"{nome_do_servidor}\"), not the "
                    f"shell's own ({os.environ['AVISOS']}, \"{os.environ['AVISOS_NOME']}\")")

    registro = os.path.join(FOTOS, "notificacoes-no-barramento.log")
    with open(registro, "w") as saida:
        monitor = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
             "type='method_return'", "type='error'"],
            stdout=saida, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        _, antes = foto("antes-da-notificacao")
        build = "varkelo-v9001"
        pedido = urllib.request.Request(os.environ["SERVIDOR_URL"] + "/__controle/status",
                                        data=json.dumps({"build": build}).encode(),
                                        headers={"Content-Type": "application/json"})
        urllib.request.urlopen(pedido, timeout=5).read()

        def resposta():
            with open(registro) as f:
                msgs = mensagens_do_monitor(f.read())
            for i, (cab, corpo) in enumerate(msgs):
                if not cab.startswith("method call") or "member=Notify" not in cab:
                    continue
                if not any("Servidor local atualizado" in l for l in corpo):
                    continue
                remetente, serial = campo(cab, "sender"), campo(cab, "serial")
                for cab2, corpo2 in msgs[i + 1:]:
                    if campo(cab2, "reply_serial") == serial and campo(cab2, "destination") == remetente:
                        return cab, corpo, cab2, corpo2
            return None
        achada = esperar(resposta, 25, 0.5)
    finally:
        monitor.terminate()
        monitor.wait(5)
    if not achada:
        raise Falha(f"no Notify call from Quilvo answered within 25 s after the server's build changed "
                    f"({os.path.basename(registro)})")
    cab, corpo, cab2, corpo2 = achada
    de = pid_da_conexao(campo(cab, "sender"))
    if de != int(os.environ["QUILVO_PID"]):
        raise Falha(f"the Notify came from pid {de} ({linha_de_comando(de)}), not Quilvo")
    if cab2.startswith("error"):
        raise Falha(f"the server answered with an error: {campo(cab2, 'error_name')} {' '.join(corpo2)}")
    if campo(cab2, "sender") != dono:
        raise Falha(f"answered by {campo(cab2, 'sender')}, not by {dono} ({quem})")
    ident = re.search(r"uint32 (\d+)", " ".join(corpo2))
    if "Agora na geração 9001." not in " ".join(corpo):
        raise Falha(f"unexpected body: {corpo}")
    time.sleep(1.5)
    caminho, depois = foto("notificacao")
    # Where the notification shows (off the bar, whose light turns blue):
    # the box of the pixels that changed.
    y0, y1 = faixa_da_barra()
    pa, pb = antes.load(), depois.load()
    mudados = [(x, y) for y in range(0, depois.height, 2) if not (y0 <= y <= y1)
               for x in range(0, depois.width, 2) if pa[x, y] != pb[x, y]]
    onde = "nothing changed on screen off the bar"
    if mudados:
        xs, ys = [p[0] for p in mudados], [p[1] for p in mudados]
        onde = f"screen changed in {min(xs)},{min(ys)}-{max(xs)},{max(ys)}"
    # The light goes back to green after the update's blue.
    time.sleep(4)
    return (f"Notify from Quilvo answered by {quem} (\"{nome_do_servidor}\") with id "
            f"{ident.group(1) if ident else '?'}; {onde} ({os.path.basename(caminho)})")


@checagem
def janela_principal_tem_icone_e_titulo_proprio():
    subprocess.Popen([QUILVO, "--painel"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ws = esperar(lambda: janelas(TITULO_JANELA), 20)
    if not ws:
        raise Falha("quilvo --painel showed no window titled \"Quilvo\"")
    time.sleep(1.5)
    foto("janela-principal")
    icone = rodar("xprop", "-id", str(ws[0]), "_NET_WM_ICON")
    tem_icone = "not found" not in icone and "=" in icone
    tamanhos = sorted({int(w) for w, _ in re.findall(r"Icon \((\d+) x (\d+)\)", icone)})
    classe = rodar("xprop", "-id", str(ws[0]), "WM_CLASS").split("=", 1)[-1].strip()
    if not tem_icone:
        raise Falha("the main window has no _NET_WM_ICON")
    if len(ws) != 1:
        raise Falha(f"{len(ws)} windows titled \"Quilvo\"")
    return f"_NET_WM_ICON sizes {tamanhos}, WM_CLASS {classe}, one window titled \"Quilvo\""


@checagem
def contraste_depois_da_janela():
    return medir_contraste(f"barra-{os.environ.get('BARRA_INICIAL', 'clara')}-depois-da-janela")


@checagem
def contraste_depois_da_troca_ao_vivo():
    outra = "clara" if os.environ.get("BARRA_INICIAL", "clara") == "escura" else "escura"
    trocar_barra(outra)
    time.sleep(4)
    return medir_contraste(f"barra-{outra}-ao-vivo")


def main():
    os.makedirs(FOTOS, exist_ok=True)
    passou = falhou = 0
    for f in CHECAGENS:
        try:
            texto = f()
            print(f"ok {SHELL} {f.__name__}: {texto}", flush=True)
            passou += 1
        except Falha as e:
            print(f"FALHOU {SHELL} {f.__name__}: {e}", flush=True)
            falhou += 1
        except Exception as e:  # a broken driver is a failed check, not a crash
            print(f"FALHOU {SHELL} {f.__name__}: {type(e).__name__}: {e}", flush=True)
            falhou += 1
    print(f"{SHELL}: {passou} passed, {falhou} failed")
    return 1 if falhou else 0


if __name__ == "__main__":
    sys.exit(main())
