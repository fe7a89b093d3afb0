/* The MSI installer's runtime step, a custom action run when no WebView2 runtime is registered:
   downloads Microsoft's Evergreen bootstrapper over HTTPS with the system's own
   downloader (urlmon, on WinINet) into a folder of its own, and runs it silently only when
   WinVerifyTrust accepts its Authenticode signature, the signer's chain ends in a trusted root
   with every signature valid, and the signer is Microsoft Corporation. The file stays open,
   shared for reading only, from the check until the bootstrapper has ended, so that it cannot be
   replaced in between. A failure is shown to the user (or logged, when the installation is silent)
   and fails the installation, which Windows Installer then rolls back. */
#include <windows.h>
/* after windows.h, which they build on */
#include <msi.h>
#include <msiquery.h>
#include <softpub.h>
#include <stdio.h>
#include <urlmon.h>
#include <wchar.h>
#include <wintrust.h>

static const wchar_t BOOTSTRAPPER_URL[] = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";
static const wchar_t EXPECTED_SIGNER[] = L"Microsoft Corporation";
static const DWORD CHAIN_DISTRUST = CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID |
                                    CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN;

/* Why the step failed, for the user. */
typedef struct {
    wchar_t text[512];
} Why;

/* 1 when the signer's chain is trusted and its name is the expected one. */
static int signer_accepted(const WINTRUST_DATA* data, Why* why) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data->hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : NULL;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : NULL;
    if (!signer || !signer->pChainContext || !certificate || !certificate->pCert) {
        swprintf(why->text, 512, L"signataire introuvable");
        return 0;
    }
    if (signer->pChainContext->TrustStatus.dwErrorStatus & CHAIN_DISTRUST) {
        swprintf(why->text, 512, L"chaîne de certificats non approuvée (0x%08lX)",
                 signer->pChainContext->TrustStatus.dwErrorStatus);
        return 0;
    }
    wchar_t name[256] = L"";
    CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, NULL, name, 256);
    if (wcscmp(name, EXPECTED_SIGNER) != 0) {
        swprintf(why->text, 512, L"signataire inattendu: « %ls »", name);
        return 0;
    }
    return 1;
}

static int signature_accepted(const wchar_t* path, Why* why) {
    WINTRUST_FILE_INFO file = {sizeof file, path, NULL, NULL};
    WINTRUST_DATA data;
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust(INVALID_HANDLE_VALUE, &action, &data);
    int accepted = 0;
    if (status != ERROR_SUCCESS) {
        swprintf(why->text, 512, L"signature Authenticode refusée (0x%08lX)", status);
    } else {
        accepted = signer_accepted(&data, why);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(INVALID_HANDLE_VALUE, &action, &data);
    return accepted;
}

/* A new folder under the temporary folder, made by this run (never one that already exists). */
static int make_own_folder(wchar_t* folder, size_t size) {
    wchar_t temp[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp)) return 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        swprintf(folder, size, L"%lsostrelia-webview2-%lu-%lu-%d", temp, GetCurrentProcessId(),
                 GetTickCount(), attempt);
        if (CreateDirectoryW(folder, NULL)) return 1;
    }
    return 0;
}

static DWORD run_silently(const wchar_t* path) {
    wchar_t command[MAX_PATH + 32];
    swprintf(command, sizeof command / sizeof command[0], L"\"%ls\" /silent /install", path);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(path, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        return GetLastError() ? GetLastError() : 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

static int install_runtime(Why* why) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (!make_own_folder(folder, MAX_PATH)) {
        swprintf(why->text, 512, L"aucun dossier temporaire");
        return 0;
    }
    swprintf(path, MAX_PATH, L"%ls\\MicrosoftEdgeWebview2Setup.exe", folder);
    HRESULT downloaded = URLDownloadToFileW(NULL, BOOTSTRAPPER_URL, path, 0, NULL);
    int installed = 0;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (FAILED(downloaded)) {
        swprintf(why->text, 512, L"le téléchargement a échoué (0x%08lX)",
                 (unsigned long)downloaded);
    } else {
        held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (held == INVALID_HANDLE_VALUE) {
            swprintf(why->text, 512, L"le fichier téléchargé est illisible");
        } else if (signature_accepted(path, why)) {
            DWORD code = run_silently(path);
            if (code == 0) {
                installed = 1;
            } else {
                swprintf(why->text, 512, L"l'installateur du runtime a échoué (code %lu)", code);
            }
        }
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    DeleteFileW(path);
    RemoveDirectoryW(folder);
    return installed;
}

__declspec(dllexport) UINT __stdcall InstallWebViewRuntime(MSIHANDLE install) {
    Why why = {L""};
    if (install_runtime(&why)) return ERROR_SUCCESS;
    MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0,
                        L"Le runtime Microsoft Edge WebView2 n'a pas pu être installé: [1]");
    MsiRecordSetStringW(record, 1, why.text);
    MsiProcessMessage(install, (INSTALLMESSAGE)(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
                      record);
    MsiCloseHandle(record);
    return ERROR_INSTALL_FAILURE;
}
