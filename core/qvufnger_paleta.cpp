#include "core/qvufnger_paleta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

EColorError::EColorError(const QString &mensagem) : ombrix::Erro(mensagem, ombrix::TipoErro::Geral) {}

namespace {

constexpr double Indefinido = std::numeric_limits<double>::quiet_NaN();

constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The usual values of the system colours, by index.
constexpr std::array<int, 31> CoresSistema = {
    rgb(200, 200, 200), // scroll bar
    rgb(0, 0, 0),       // desktop
    rgb(153, 180, 209), // active caption
    rgb(191, 205, 219), // inactive caption
    rgb(240, 240, 240), // menu
    rgb(255, 255, 255), // window
    rgb(100, 100, 100), // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(0, 0, 0),       // caption text
    rgb(180, 180, 180), // active border
    rgb(244, 247, 252), // inactive border
    rgb(171, 171, 171), // application workspace
    rgb(0, 120, 215),   // highlight
    rgb(255, 255, 255), // highlight text
    rgb(240, 240, 240), // button face
    rgb(160, 160, 160), // button shadow
    rgb(109, 109, 109), // grey text
    rgb(0, 0, 0),       // button text
    rgb(0, 0, 0),       // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(105, 105, 105), // 3D dark shadow
    rgb(227, 227, 227), // 3D light
    rgb(0, 0, 0),       // info text
    rgb(255, 255, 225), // info background
    rgb(0, 0, 0),       // (unused)
    rgb(0, 102, 204),   // hot light
    rgb(185, 209, 234), // gradient active caption
    rgb(215, 228, 242), // gradient inactive caption
    rgb(0, 120, 215),   // menu highlight
    rgb(240, 240, 240), // menu bar
};

int componente(double c) { return static_cast<int>(std::nearbyint(std::clamp(c, 0.0, 1.0) * 255.0)); }

} // namespace

int ResolveCorSistema(int Cor)
{
    if (Cor >= 0)
        return Cor & 0xFFFFFF;
    const unsigned indice = static_cast<unsigned>(Cor) & 0xFFu;
    return indice < CoresSistema.size() ? CoresSistema[indice] : 0;
}

void RGBParaHSV(double R, double G, double B, double &H, double &S, double &V)
{
    const double maximo = std::max({R, G, B});
    const double minimo = std::min({R, G, B});
    const double delta = maximo - minimo;
    V = maximo;
    S = maximo != 0.0 ? delta / maximo : 0.0;
    if (S == 0.0) {
        H = Indefinido;
        return;
    }
    // On ties red wins over green and green over blue.
    if (R == maximo)
        H = 60.0 * (G - B) / delta;
    else if (G == maximo)
        H = 120.0 + 60.0 * (B - R) / delta;
    else
        H = 240.0 + 60.0 * (R - G) / delta;
    if (H < 0.0)
        H += 360.0;
}

void HSVParaRGB(double H, double S, double V, double &R, double &G, double &B)
{
    if (S == 0.0) {
        if (!std::isnan(H))
            throw EColorError(QStringLiteral("hsvtorgb:  s = 0 and h has a value"));
        R = G = B = V;
        return;
    }
    if (std::isnan(H))
        throw EColorError(QStringLiteral("hsvtorgb:  s > 0 and h has no value"));
    H = std::fmod(H, 360.0);
    if (H < 0.0)
        H += 360.0;
    const double setor = H / 60.0;
    const int i = static_cast<int>(std::trunc(setor));
    const double f = setor - i;
    const double p = V * (1.0 - S);
    const double q = V * (1.0 - S * f);
    const double t = V * (1.0 - S * (1.0 - f));
    switch (i) {
    case 0: R = V; G = t; B = p; break;
    case 1: R = q; G = V; B = p; break;
    case 2: R = p; G = V; B = t; break;
    case 3: R = p; G = q; B = V; break;
    case 4: R = t; G = p; B = V; break;
    default: R = V; G = p; B = q; break;
    }
}

TGradiente::TGradiente(int CorBase, int Quantidade)
    : m_corBase(CorBase), m_quantidade(static_cast<quint8>(Quantidade & 0xFF))
{
    if (m_quantidade >= 2) {
        m_saturacao = 30;
        m_passo = static_cast<int>(std::nearbyint(225.0 / (m_quantidade - 1)));
    }
}

int TGradiente::Proxima()
{
    const int cor = ResolveCorSistema(m_corBase);
    const double b = ((cor >> 16) & 0xFF) / 255.0;
    const double g = ((cor >> 8) & 0xFF) / 255.0;
    const double r = (cor & 0xFF) / 255.0;
    double h = 0, s = 0, v = 0;
    RGBParaHSV(r, g, b, h, s, v);
    // A grey has no hue to saturate: it stays grey.
    if (!std::isnan(h))
        s = m_saturacao / 255.0;
    double r2 = 0, g2 = 0, b2 = 0;
    HSVParaRGB(h, s, v, r2, g2, b2);
    m_saturacao = static_cast<quint8>(std::min(255, m_saturacao + m_passo));
    return rgb(componente(r2), componente(g2), componente(b2));
}
