#include "gui/event/KmEasingCurve.h"

namespace {

double easeLinear(double t)
{
    return t;
}

double easeInQuad(double t)
{
    return t * t;
}

double easeOutQuad(double t)
{
    return -t * (t - 2);
}

double easeInOutQuad(double t)
{
    const double a = 2 * t;
    if (a < 1)
        return 0.5 * a * a;
    return -0.5 * ((a - 1) * (a - 3) - 1);
}

double easeOutInQuad(double t)
{
    const double a = 2 * t;
    if (t < 0.5)
        return -0.5 * a * (a - 2);
    return 0.5 * (a - 1) * (a - 1) + 0.5;
}

const double kDefaultPeriod = 0.3;
const double kDefaultAmplitude = 1.0;
const double kDefaultOvershoot = 1.70158;

} // namespace

KmEasingCurve::KmEasingCurve(int type)
{
    // The constructor's type is applied as a change from linear, so type 0 keeps the
    // linear formula and every other type is set up exactly as setType would.
    m_function = &easeLinear;
    setType(type);
}

KmEasingCurve::KmEasingCurve(const KmEasingCurve& other)
    : m_type(other.m_type)
    , m_function(other.m_function)
{
    if (other.m_config) {
        m_config = new Config(*other.m_config);
    }
}

KmEasingCurve& KmEasingCurve::operator=(const KmEasingCurve& other)
{
    if (this == &other)
        return *this;
    Config* copy = other.m_config ? new Config(*other.m_config) : nullptr;
    delete m_config;
    m_config = copy;
    m_type = other.m_type;
    m_function = other.m_function;
    return *this;
}

KmEasingCurve::~KmEasingCurve()
{
    delete m_config;
}

KmEasingCurve::Function KmEasingCurve::functionFor(int type)
{
    switch (type) {
    case Linear:
        return &easeLinear;
    case InQuad:
        return &easeInQuad;
    case OutQuad:
        return &easeOutQuad;
    case InOutQuad:
        return &easeInOutQuad;
    case OutInQuad:
        return &easeOutInQuad;
    default:
        return nullptr;
    }
}

KmEasingCurve::Family KmEasingCurve::familyFor(int type)
{
    if (type >= InElastic && type <= OutInElastic)
        return Family::Elastic;
    if (type >= InBack && type <= OutInBack)
        return Family::Back;
    if (type >= InBounce && type <= OutInBounce)
        return Family::Bounce;
    return Family::Generic;
}

void KmEasingCurve::setType(int type)
{
    if (type == m_type)
        return;
    const bool parameterised = type >= InElastic && type <= OutInBounce;
    if (parameterised || m_config) {
        // A change of family keeps what the user tuned: each family takes over the
        // parameters it has from the previous block and starts the others at their defaults.
        Config* fresh = new Config;
        if (fresh) {
            fresh->family = familyFor(type);
            if (m_config) {
                switch (fresh->family) {
                case Family::Elastic:
                    fresh->period = m_config->period;
                    fresh->amplitude = m_config->amplitude;
                    break;
                case Family::Back:
                    fresh->overshoot = m_config->overshoot;
                    break;
                case Family::Bounce:
                    fresh->amplitude = m_config->amplitude;
                    break;
                case Family::Generic:
                    *fresh = *m_config;
                    fresh->family = Family::Generic;
                    break;
                }
            }
            delete m_config;
            m_config = fresh;
        }
    }
    m_type = type;
    if (type != Custom)
        m_function = functionFor(type);
}

double KmEasingCurve::valueForProgress(double progress) const
{
    double t = progress;
    if (!(t > 0))
        t = 0;
    else if (t > 1)
        t = 1;
    if (m_function)
        return m_function(t);
    return t;
}

double KmEasingCurve::period() const
{
    return m_config ? m_config->period : kDefaultPeriod;
}

double KmEasingCurve::amplitude() const
{
    return m_config ? m_config->amplitude : kDefaultAmplitude;
}

double KmEasingCurve::overshoot() const
{
    return m_config ? m_config->overshoot : kDefaultOvershoot;
}

bool operator==(const KmEasingCurve& a, const KmEasingCurve& b)
{
    if (a.m_type != b.m_type || a.m_function != b.m_function)
        return false;
    if (!a.m_config || !b.m_config)
        return a.m_config == b.m_config;
    return a.m_config->family == b.m_config->family && a.m_config->period == b.m_config->period
        && a.m_config->amplitude == b.m_config->amplitude && a.m_config->overshoot == b.m_config->overshoot;
}
