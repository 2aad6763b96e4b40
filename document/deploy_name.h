// The checks of a deployment name: it names the deployment's files, so it is
// a plain file name.
#pragma once

#include <string>

// 0 when the name is accepted, else the id of the text to show: a name is
// required; blanks, control characters and / \ : * ? " < > | are refused.
unsigned DeploymentNameError(const std::string& name);

// A name that a plan brought in (from the instrument or a file) can name a
// file of its own: it holds no "/" and no control character.
bool IsFileSafeName(const std::string& name);
