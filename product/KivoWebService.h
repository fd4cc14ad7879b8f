#pragma once

// The maker's web service the plug-in asks at start-up for the latest version and the help
// link, and the product code it sends along.
namespace KivoWebService
{
inline constexpr const char* address = "https://api.varnik.example";
inline constexpr const char* versionPath = "/v1/latest-version";
inline constexpr const char* helpPath = "/v1/help-link";
inline constexpr const char* productKey = "product";
// Eleven characters: the query value of both requests and of the editor's update link.
inline constexpr const char* productCode = "QUARZEL-VST";
// Set (to anything) in the environment, this keeps the plug-in off the network; the tests
// set it so no test run reaches the service.
inline constexpr const char* disableVariable = "QUARZEL_DISABLE_WEB_FETCH";
} // namespace KivoWebService
