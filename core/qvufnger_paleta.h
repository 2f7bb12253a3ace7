#pragma once
// The chart palette of the general-function unit: a run of shades of one base colour,
// from pale to full saturation, computed in the HSV colour model, and the HSV
// conversions themselves (the hexcone model).
//
// Colours are colour integers ($BBGGRR, red in the low byte); a negative value names a
// system colour ($80000000 plus its index) and is resolved to its usual value first.
// RGB components and HSV saturation and value run from 0 to 1; hue is in degrees from
// 0 to 360 and is a not-a-number value when undefined (for greys).
//
// A palette is a value: each chart starts its own.
#include "platform/erro.h"

#include <QtGlobal>

// The error of the HSV conversion.
class EColorError : public ombrix::Erro
{
public:
    explicit EColorError(const QString &mensagem);
};

// A run of shades of one base colour.
class TGradiente
{
public:
    // A palette of Quantidade shades of CorBase. The count is kept as a byte (taken
    // modulo 256). Below 2 colours the saturation is 255 with step 0; otherwise it starts
    // at 30 and grows by 225 / (n - 1), rounded to the nearest integer (a half to the even
    // one).
    TGradiente(int CorBase, int Quantidade);

    // The next colour of the palette: the base colour with the current saturation. The
    // saturation then advances by the step, capped at 255. A base colour without a hue
    // (white, black, a grey) gives that grey for every colour.
    int Proxima();

    int CorBase() const { return m_corBase; }
    quint8 Quantidade() const { return m_quantidade; }
    // The saturation of the next colour, 0-255, and what it grows by after each colour.
    quint8 Saturacao() const { return m_saturacao; }
    int Passo() const { return m_passo; }

private:
    int m_corBase;
    quint8 m_quantidade;
    quint8 m_saturacao = 255;
    int m_passo = 0;
};

// Hexcone conversions. HSVParaRGB raises EColorError when s is 0 and the hue is defined,
// or when s is above 0 and the hue is undefined. A hue of 360 counts as 0.
void RGBParaHSV(double R, double G, double B, double &H, double &S, double &V);
void HSVParaRGB(double H, double S, double V, double &R, double &G, double &B);

// A colour integer with system colours resolved to their usual value ($BBGGRR).
int ResolveCorSistema(int Cor);
