/*
 * Each call builds a fresh CConnTestSettings; one loads the user-defined server address with the
 * default passed along, the other returns only the default.
 */
#include "DefaultServer.h"

#include "CConnTestSettings.h"

std::string ConfiguredServerAddress()
{
    CConnTestSettings settings;
    settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
    return settings.m_strServerIP.str();
}

std::string BuiltInServerAddress()
{
    return CConnTestSettings().m_strDefaultIP.str();
}
