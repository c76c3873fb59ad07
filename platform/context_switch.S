// Switching between execution contexts on one OS thread (x86-64, System V).
//
// A suspended context is a stack whose top holds, from the saved stack pointer
// upwards: the MXCSR and x87 control words (8 bytes), r15, r14, r13, r12, rbx,
// rbp and the address to resume at. Only what the ABI makes callee-saved is
// kept; everything else is dead across the call that switches.

        .intel_syntax noprefix
        .text

// void vktContextSwitch(void** saveStackPointer, void* resumeStackPointer)
        .globl  vktContextSwitch
        .type   vktContextSwitch, @function
        .p2align 4
vktContextSwitch:
        .cfi_startproc
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 8
        stmxcsr [rsp]
        fnstcw  [rsp + 4]
        mov     [rdi], rsp
        mov     rsp, rsi
        ldmxcsr [rsp]
        fldcw   [rsp + 4]
        add     rsp, 8
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .cfi_endproc
        .size   vktContextSwitch, . - vktContextSwitch

// First resumption of a fresh context: r12 holds the entry, r13 its argument.
// The entry never returns; if it does, the process stops here rather than
// running off the top of a stack that has no caller.
        .globl  vktContextStart
        .type   vktContextStart, @function
        .p2align 4
vktContextStart:
        .cfi_startproc
        .cfi_undefined rip
        xor     ebp, ebp
        mov     rdi, r13
        call    r12
        ud2
        .cfi_endproc
        .size   vktContextStart, . - vktContextStart


// u64 vktCallOnStack(void* stackPointer, void* function, const u64* args6, void** resumePointOut)
// Calls function(args6[0..5]) on the stack below stackPointer and comes back to
// the calling stack. Before leaving, *resumePointOut receives a stack position
// below every live frame of the caller, so that code running on the other
// stack may switch back here and use the stack from that point down.
        .globl  vktCallOnStack
        .type   vktCallOnStack, @function
        .p2align 4
vktCallOnStack:
        .cfi_startproc
        push    rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        mov     rbp, rsp
        .cfi_def_cfa_register rbp
        push    rbx
        .cfi_offset rbx, -24
        sub     rsp, 8
        lea     rax, [rsp - 256]
        and     rax, -16
        mov     [rcx], rax
        mov     rax, rsi
        mov     rbx, rdx
        sub     rdi, 128
        and     rdi, -16
        mov     rsp, rdi
        mov     rdi, [rbx]
        mov     rsi, [rbx + 8]
        mov     rdx, [rbx + 16]
        mov     rcx, [rbx + 24]
        mov     r8, [rbx + 32]
        mov     r9, [rbx + 40]
        call    rax
        lea     rsp, [rbp - 8]
        pop     rbx
        pop     rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size   vktCallOnStack, . - vktCallOnStack

        .section .note.GNU-stack, "", @progbits
